// Signing an Alipay order with the merchant's RSA-2048 key, read from memory each time as the pay page does.
#include "bench/BenchSupport.h"
#include "checkout/payment/RSADataSigner.h"
#include "platform/foundation/Log.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// A PKCS#8 key made for the run, as the settings hold it: the PEM body without line breaks.
std::string makeKey()
{
    // A fresh RSA key is generated on each run.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key { EVP_RSA_gen(2048), &EVP_PKEY_free };
    std::unique_ptr<BIO, decltype(&BIO_free)> bio { BIO_new(BIO_s_mem()), &BIO_free };
    // Written unencrypted (no cipher, no passphrase) as PKCS#8 PEM.
    PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data { nullptr };
    // data points into the BIO's own buffer, so it is copied while bio is still alive.
    long length = BIO_get_mem_data(bio.get(), &data);
    std::string body;
    std::string line;
    // Lines are joined without their breaks, and the "-----" marker lines are dropped. Only text
    // ending in '\n' is kept as a line.
    for (char c : std::string(data, static_cast<size_t>(length))) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (!line.starts_with("-----"))
            body += line;
        line.clear();
    }
    return body;
}

const std::string kOrder = "partner=\"2088101122136241\"&seller_id=\"pay@brellisk.example\"&out_trade_no=\"S1\"&"
                           "subject=\"栖邻汇\"&body=\"栖邻汇\"&total_fee=\"25.50\"&notify_url=\"http://127.0.0.1:8090/"
                           "kvtapp/page/tazu/notify_url.jsp\"&service=\"mobile.securitypay.pay\"&payment_type=\"1\"&"
                           "_input_charset=\"utf-8\"&it_b_pay=\"30m\"&show_url=\"m.alipay.com\"";

void BM_SignOrderRsa2048(benchmark::State& state)
{
    // static, so the key is generated on the first call only and never inside the timed loop.
    static const std::string key = makeKey();
    for (auto _ : state) {
        // The signer is built from the key text in each iteration, so every signature includes
        // reading the key.
        auto signature = RSASignerWithPrivateKey(key)->signString(kOrder);
        benchmark::DoNotOptimize(signature);
        if (!signature)
            state.SkipWithError("signing failed");
    }
}
BENCHMARK(BM_SignOrderRsa2048)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // A sink that discards log lines, keeping them out of the output.
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (auto& [name, ns] : reporter.nanoseconds) {
        // A prefix match, since run names may carry suffixes.
        if (name.starts_with("BM_SignOrderRsa2048"))
            std::printf("RSA-2048 signature of an order, key read from memory: %.2f ms (goal under 5 ms)\n", ns / 1e6);
    }
    benchmark::Shutdown();
}
