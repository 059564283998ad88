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

# --help and --version are the app's to answer, before it starts anything: with either, no operator starts and no demo
# home is made (a demo running on the port is no matter). The value of an option (--home --help) is not one, as the
# app reads it.
answer_only=0
value_next=0
for argument in ${app_args[@]+"${app_args[@]}"}; do
  if [ "$value_next" = 1 ]; then
    value_next=0
    continue
  fi
  case "$argument" in
    --help | -h | --version) answer_only=1; break ;;
    --home | --settings | --snapshot | --open | --operator) value_next=1 ;;
  esac
done

source scripts/build-jobs.sh
bash scripts/setup.sh

# BRELLISK_RUN_BUILD names a build folder that holds brellisk and brellisk-operator already (a developer's own
# build, say): then nothing is built here. build/release is the demo's own: scripts/test.sh builds in build/test and
# build/bench, so neither compiles the other's again and the demo can run while the tests build. Every option is
# given, so that the folder is built alike whoever configured it before.
build_dir="${BRELLISK_RUN_BUILD:-build/release}"
if [ -z "${BRELLISK_RUN_BUILD:-}" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLISK_TESTS=OFF -DBRELLISK_BENCH=OFF \
    -DBRELLISK_WERROR=OFF -DBRELLISK_SANITIZE=OFF -DBRELLISK_FUZZ=OFF >/dev/null
  cmake --build build/release -j "$build_jobs"
fi
[ "$answer_only" = 0 ] || exec "$build_dir/brellisk" "${app_args[@]}"

port="${BRELLISK_OPERATOR_PORT:-8090}"
demo_home="${BRELLISK_DEMO_HOME:-build/demo-home}"
mkdir -p "$demo_home"
# One app to a home: the app refuses a home another brellisk holds (it locks brellisk.lock in it), and a second
# operator must not start on that home's store either, nor a reset pull the store from under the first. This script
# holds the home's lock from here on, on descriptor 9, which it hands to the app (BRELLISK_HOME_LOCK_FD): the app
# takes the lock through it, so the home is never free between the two. The operator and the relay are not given it.
# A link or a folder there is left to the app, which refuses it with the reason.
home_lock="$demo_home/brellisk.lock"
if command -v flock >/dev/null && [ ! -L "$home_lock" ] && { exec 9<>"$home_lock"; } 2>/dev/null; then
  if ! flock -n 9; then
    holder=$(head -c 20 "$home_lock" 2>/dev/null | tr -dc 0-9)
    echo "run.sh: the demo home $demo_home is in use by another brellisk${holder:+ (process $holder)};" \
      "end that one first or choose another home with BRELLISK_DEMO_HOME" >&2
    exit 1
  fi
  printf '%s\n' "$$" 2>/dev/null >"$home_lock" || true
  export BRELLISK_HOME_LOCK_FD=9
fi
# The simulated wallet writes what it paid here; the operator reads it before it marks an order paid.
export BRELLISK_WALLET_LEDGER="${BRELLISK_WALLET_LEDGER:-$(cd "$demo_home" && pwd)/wallet.ledger}"
operator_log="$demo_home/operator.log"
# The operator's store, the uploads it keeps and what the wallet paid belong together: a reset drops all three.
operator_store="$demo_home/operator.db"
if [ "$reset_demo" = 1 ]; then
  rm -rf "$operator_store" "$operator_store"-wal "$operator_store"-shm "$operator_store"-journal \
    "$operator_store".damaged* "$demo_home/uploads" "$BRELLISK_WALLET_LEDGER"
  echo "run.sh: the demo starts again from the demo data"
fi

# The request log goes on from one start to the next: each start appends under a line of its own. The operator's
# output reaches the log through a relay that also hands it to this script, so that a start the operator refuses
# (its store on a full disk, say) is said here in its own words even when the log cannot take them; a line the log
# cannot take is left out of it, and the lines after it go in once there is room.
log_to() { printf '%s\n' "$1" >>"$operator_log" 2>/dev/null; }
log_to "== run.sh: the stand-in operator starts $(date '+%Y-%m-%d %H:%M:%S')" \
  || echo "run.sh: $operator_log cannot be written; the operator's requests are not logged" >&2
coproc OPERATOR_OUT {
  exec 9>&-
  while IFS= read -r line || [ -n "$line" ]; do
    log_to "$line" || true
    printf '%s\n' "$line"
  done
}
# Copies of the relay's ends that commands run in the background may use (a coproc's own are closed in them).
exec {operator_in}>&"${OPERATOR_OUT[1]}" {operator_out}<&"${OPERATOR_OUT[0]}"
"$build_dir/brellisk-operator" --port "$port" --data server/demo --store "$operator_store" \
  --uploads "$demo_home/uploads" >&"$operator_in" 2>&1 9>&- &
operator_pid=$!
# The relay ends with the operator: this script keeps no writer of its own.
exec {operator_in}>&- {OPERATOR_OUT[1]}>&-
trap 'kill "$operator_pid" 2>/dev/null || true; wait "$operator_pid" 2>/dev/null || true' EXIT

# The operator prints its address once it listens, and its reason when it ends before: whatever it said until then
# is shown when it does not listen. Its output closing says that it ended (it may not be reaped yet).
said=""
listening=0
ended=0
deadline=$((SECONDS + 10))
while [ "$SECONDS" -lt "$deadline" ]; do
  if IFS= read -r -t "$((deadline - SECONDS))" -u "$operator_out" line; then
    case "$line" in
      *"listening on"*) listening=1; break ;;
      *) said+="$line"$'\n' ;;
    esac
  else
    # A status past 128 is the time running out; any other is the end of its output.
    [ "$?" -gt 128 ] || ended=1
    break
  fi
done
if [ "$listening" != 1 ]; then
  printf '%s' "$said" >&2
  if [ "$ended" = 1 ]; then
    wait "$operator_pid" 2>/dev/null || true
    # Its own words say why; a port taken is the one cause it has none for here.
    [ -n "$said" ] || echo "run.sh: the stand-in operator ended without a word (is port $port taken? set BRELLISK_OPERATOR_PORT)" >&2
    echo "run.sh: the stand-in operator did not start" >&2
  else
    echo "run.sh: the stand-in operator did not listen within 10 seconds" >&2
  fi
  exit 1
fi
echo "run.sh: stand-in operator on http://127.0.0.1:$port/ (requests logged to $operator_log)"
# The SMS codes the operator's gateway takes show on this console too: the demo resident signs in with them. The
# reader also keeps the relay going for as long as the operator runs.
grep --line-buffered "SMS to" <&"$operator_out" >&2 9>&- &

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
