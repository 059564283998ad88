// Reading a questionnaire of 100 questions of 8 options each: the questions, and each question's options
// cut from the raw reply and parsed on their own (goal <= 10 ms).
#include "BenchSupport.h"

#include "home/questionnaires/QuestionnaireDetailReply.h"
#include "platform/foundation/Log.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kQuestions = 100;
constexpr int kOptions = 8;

// Builds the reply once: 100 subjects of 8 elements each, 800 options in all. The type alternates
// 0 and 1 by q % 2. Each option's id is q * kOptions + o, so question 3, option 2 gets E26, and
// ids run from E0 to E799.
const std::string& largeQuestionnaire()
{
    static const std::string reply = [] {
        std::string text { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n" };
        for (int q = 0; q < kQuestions; ++q) {
            auto id = std::to_string(q);
            text += "  <subject><subjectId>S" + id + "</subjectId><title>第" + id + "题：您对本小区的物业服务是否满意？</title><type>"
                + std::to_string(q % 2) + "</type>\n";
            for (int o = 0; o < kOptions; ++o) {
                auto option = std::to_string(q * kOptions + o);
                text += "    <element><elementId>E" + option + "</elementId><title>选项" + option
                    + "：非常满意</title></element>\n";
            }
            text += "  </subject>\n";
        }
        return text + "</list>\n";
    }();
    return reply;
}

void BM_ReadQuestionnaire(benchmark::State& state)
{
    auto& reply = largeQuestionnaire();
    size_t options { 0 };
    for (auto _ : state) {
        auto questions = QuestionnaireDetailReply::read(reply);
        // Reset in each iteration, so the counter reports the options of a single read (800 when
        // every element is found), not a running total.
        options = 0;
        for (auto& question : questions)
            options += question->elements.size();
        // Keeps the parsed questions observable, so the read cannot be optimised away.
        benchmark::DoNotOptimize(questions);
    }
    state.counters["options"] = static_cast<double>(options);
}
BENCHMARK(BM_ReadQuestionnaire)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // Discards every log message, so logging during the read adds no output and no time to the
    // figure.
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints only when a time above zero was recorded. The nanoseconds divided by 1e6 give
    // milliseconds.
    if (auto read = reporter.nanoseconds["BM_ReadQuestionnaire"]; read > 0) {
        std::printf("questionnaire of %d questions x %d options (%zu bytes): %.2f ms (goal: at most 10 ms)\n",
            kQuestions, kOptions, largeQuestionnaire().size(), read / 1e6);
    }
    benchmark::Shutdown();
}
