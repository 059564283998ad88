// Reads any bytes as a questionnaire detail reply: the questions, each question's options cut from the raw
// text, and the answers written back as JSON.
#include "home/questionnaires/QuestionnaireDetailReply.h"
#include "platform/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reply(reinterpret_cast<const char*>(data), size);
    auto questions = QuestionnaireDetailReply::read(reply);
    for (auto& question : questions) {
        // A question's options come from its own piece, which starts with its id marker.
        auto piece = QuestionnaireDetailReply::optionsPiece(reply, question->subjectId);
        if (!question->elements.empty() && !piece)
            std::abort();
        // Answer everything, with the reply's own bytes as the free text.
        for (auto& option : question->elements)
            option->isSelected = true;
        question->content = reply.substr(0, 64);
    }
    auto answers = QuestionnaireDetailReply::parseAnswerToDic(questions);
    auto text = QuestionnaireDetailReply::answerText(answers);
    // Whatever the reply held, the answer text is one JSON object of texts.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || json.size() != answers.size())
        std::abort();
    for (auto& member : json.items()) {
        if (!member.value().is_string())
            std::abort();
    }
    return 0;
}
