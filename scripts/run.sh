#!/usr/bin/env bash
# Sets up and builds Brellisk, starts the stand-in operator with its demo data on loopback, and runs the app
# against it. The operator keeps what it is asked in the demo home, so the demo goes on where it stopped;
# --reset-demo starts it again from the demo data. Other arguments go to the app (see build/release/brellisk --help).
set -euo pipefail
cd "$(dirname "$0")/.."

reset_demo=0
app_args=()
for argument in "$@"; do
  if [ "$argument" = "--reset-demo" ]; then
    reset_demo=1
  else
    app_args+=("$argument")
  fi
done

bash scripts/setup.sh

# BRELLISK_RUN_BUILD names a build folder that holds brellisk and brellisk-operator already (a developer's own
# build, say): then nothing is built here.
build_dir="${BRELLISK_RUN_BUILD:-build/release}"
if [ -z "${BRELLISK_RUN_BUILD:-}" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLISK_TESTS=OFF -DBRELLISK_BENCH=OFF >/dev/null
  cmake --build build/release -j "$(nproc)"
fi

port="${BRELLISK_OPERATOR_PORT:-8090}"
demo_home="${BRELLISK_DEMO_HOME:-build/demo-home}"
mkdir -p "$demo_home"
# One app to a home: the app refuses a home another brellisk holds (it locks brellisk.lock in it), and a second
# operator must not start on that home's store either, nor a reset pull the store from under the first.
if command -v flock >/dev/null && ! flock -n "$demo_home/brellisk.lock" true; then
  holder=$(head -c 20 "$demo_home/brellisk.lock" 2>/dev/null | tr -dc 0-9)
  echo "run.sh: the demo home $demo_home is in use by another brellisk${holder:+ (process $holder)};" \
    "end that one first or choose another home with BRELLISK_DEMO_HOME" >&2
  exit 1
fi
# The simulated wallet writes what it paid here; the operator reads it before it marks an order paid.
export BRELLISK_WALLET_LEDGER="${BRELLISK_WALLET_LEDGER:-$(cd "$demo_home" && pwd)/wallet.ledger}"
operator_log="$demo_home/operator.log"
# The operator's store, the uploads it keeps and what the wallet paid belong together: a reset drops all three.
operator_store="$demo_home/operator.db"
if [ "$reset_demo" = 1 ]; then
  rm -rf "$operator_store" "$operator_store.damaged" "$demo_home/uploads" "$BRELLISK_WALLET_LEDGER"
  echo "run.sh: the demo starts again from the demo data"
fi

# The request log goes on from one start to the next: each start appends under a line of its own, and only what
# this start wrote is read back.
touch "$operator_log"
echo "== run.sh: the stand-in operator starts $(date '+%Y-%m-%d %H:%M:%S')" >>"$operator_log"
log_start=$(($(stat -c %s "$operator_log") + 1))
this_start() { tail -c "+$log_start" "$operator_log"; }
"$build_dir/brellisk-operator" --port "$port" --data server/demo --store "$operator_store" \
  --uploads "$demo_home/uploads" >>"$operator_log" 2>&1 &
operator_pid=$!
trap 'kill "$operator_pid" 2>/dev/null || true; wait "$operator_pid" 2>/dev/null || true' EXIT

# The operator prints its address once it listens.
for _ in $(seq 1 100); do
  this_start | grep -q "listening on" && break
  if ! kill -0 "$operator_pid" 2>/dev/null; then
    this_start >&2
    echo "run.sh: the stand-in operator did not start (is port $port taken? set BRELLISK_OPERATOR_PORT)" >&2
    exit 1
  fi
  sleep 0.1
done
if ! this_start | grep -q "listening on"; then
  echo "run.sh: the stand-in operator did not listen within 10 seconds" >&2
  exit 1
fi
echo "run.sh: stand-in operator on http://127.0.0.1:$port/ (requests logged to $operator_log)"
# The SMS codes the operator's gateway takes show on this console too: the demo resident signs in with them.
# The follower ends with the operator.
tail -c "+$log_start" -F --pid="$operator_pid" "$operator_log" 2>/dev/null | grep --line-buffered "SMS to" >&2 &

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): the app writes a snapshot of its screen instead"
fi
# The demo merchant's payment settings: key pairs made here once for the merchant and for the stand-in
# Alipay, and the stand-in WeChat Pay merchant of server/demo/seed/wechat-pay.xml. The file holds private
# keys, so only its owner may read it.
payment_settings="$demo_home/payment.settings"
if [ ! -s "$payment_settings" ]; then
  key_body() { grep -v -- "-----" | tr -d '\n'; }
  merchant_key=$(openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 2>/dev/null)
  alipay_key=$(openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 2>/dev/null)
  wechat_key=$(sed -n 's:.*<key>\(.*\)</key>.*:\1:p' server/demo/seed/wechat-pay.xml | head -n 1)
  (
    umask 077
    {
      echo "alipay_partner = 2088000000000000"
      echo "alipay_seller = pay@brellisk.example"
      echo "alipay_private_key = $(printf '%s\n' "$merchant_key" | key_body)"
      echo "alipay_public_key = $(printf '%s\n' "$alipay_key" | openssl pkey -pubout 2>/dev/null | key_body)"
      echo "standin_alipay_merchant_public_key = $(printf '%s\n' "$merchant_key" | openssl pkey -pubout 2>/dev/null | key_body)"
      echo "standin_alipay_private_key = $(printf '%s\n' "$alipay_key" | key_body)"
      echo "wechat_pay_mch_id = 1900000109"
      echo "wechat_pay_api_key = $wechat_key"
      echo "wechat_pay_body = Brellisk 物业服务"
    } >"$payment_settings"
  )
fi
chmod 600 "$payment_settings"

# The demo phone's camera roll starts with the demo photos: without a camera, "从相册中选取" opens it.
if [ ! -d "$demo_home/Album" ]; then
  mkdir -p "$demo_home/Album"
  n=1
  for photo in resources/DemoPhotos/*.jpg; do
    cp "$photo" "$demo_home/Album/$(printf 'IMG_%04d.JPG' "$n")"
    n=$((n + 1))
  done
fi

# The stand-in operator also plays the WeChat Pay merchant API; the app sends unified orders only where this
# setting points.
export BRELLISK_WECHAT_PAY_API_BASE="${BRELLISK_WECHAT_PAY_API_BASE:-http://127.0.0.1:$port/}"

# The simulated door controllers the app's door pages can open (format in docs/ble.md).
export BRELLISK_DEMO_DOOR_CONTROLLERS="${BRELLISK_DEMO_DOOR_CONTROLLERS:-BRK-Gate-North:F0010001,F0010002;BRK-Gate-East:F0020001}"
"$build_dir/brellisk" --operator "http://127.0.0.1:$port/" --home "$demo_home" --settings "$payment_settings" ${app_args[@]+"${app_args[@]}"}
