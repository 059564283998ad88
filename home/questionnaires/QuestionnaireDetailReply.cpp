/*
 * Turns the questionnaire detail reply into question models, and turns the resident's selections
 * back into text for sending. read first parses the subjects, then for each one cuts out its
 * options piece and parses the elements from that piece. readQuestionnaire wraps read and turns an
 * empty result into none. On the way back, parseAnswerToDic collects one answer per subject id,
 * toJsonDataObject flattens lists into comma-joined text, and answerText writes that map as one
 * compact JSON object.
 */
#include "home/questionnaires/QuestionnaireDetailReply.h"

#include "app/RequestRoad.h"

#include <nlohmann/json.hpp>

#include <algorithm>

QuestionnaireDetailReply::Questions QuestionnaireDetailReply::read(const std::string& reply)
{
    Questions questions;
    // Questions keep reply order. Their options come from a second pass over each question's own
    // piece of the raw text, not from the subject record.
    for (auto& record : RequestRoad::getArrayFromXML(reply, "subject"))
        questions.push_back(BaseModel::fromDictionary<QuestionnaireSurveySubjectModel>(record));
    for (auto& question : questions) {
        auto piece = optionsPiece(reply, question->subjectId);
        if (!piece)
            continue;
        for (auto& record : RequestRoad::getArrayFromXML(*piece, "element"))
            question->elements.push_back(BaseModel::fromDictionary<QuestionnaireSurveyElementModel>(record));
    }
    return questions;
}

std::optional<QuestionnaireDetailReply::Questions> QuestionnaireDetailReply::readQuestionnaire(const std::string& reply)
{
    if (!RequestRoad::getStringFromXML(reply))
        return std::nullopt;
    auto questions = read(reply);
    if (questions.empty())
        return std::nullopt;
    return questions;
}

std::optional<std::string> QuestionnaireDetailReply::optionsPiece(
    const std::string& reply, const std::optional<std::string>& subjectId)
{
    if (!subjectId)
        return std::nullopt;
    // For id "7" the marker is "<subjectId>7</subjectId>", matched as plain text at its first
    // occurrence. Because the opening tag is part of the marker, it does not match inside
    // "<subjectId>17</subjectId>".
    auto marker = "<subjectId>" + *subjectId + "</subjectId>";
    auto start = reply.find(marker);
    if (start == std::string::npos)
        return std::nullopt;
    auto end = reply.find("</subject>", start);
    if (end == std::string::npos)
        return std::nullopt;
    // The piece starts at the marker and stops just before "</subject>". The list root gives its
    // element children one parent so the piece parses as a document.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><list>\n" + reply.substr(start, end - start) + "</list>";
}

QuestionnaireDetailReply::AnswerDic QuestionnaireDetailReply::parseAnswerToDic(const Questions& questions)
{
    AnswerDic answers;
    for (auto& question : questions) {
        auto id = question->subjectId.value_or("");
        auto type = question->type.value_or("");
        if (type == QuestionnaireSurveySubjectModel::FreeText) {
            answers[id] = question->content;
        } else if (type == QuestionnaireSurveySubjectModel::SingleChoice) {
            for (auto& option : question->elements) {
                if (option->isSelected)
                    answers[id] = option->elementId.value_or("");
            }
        } else if (type == QuestionnaireSurveySubjectModel::MultipleChoice) {
            for (auto& option : question->elements) {
                if (!option->isSelected)
                    continue;
                // The list is created only at the first selected option, so an unselected multiple
                // choice gets no entry. If the id already holds text from an earlier question with
                // the same id, the options are skipped. A repeated option id is kept once.
                auto [entry, added] = answers.try_emplace(id, std::vector<std::string> {});
                auto* chosen = std::get_if<std::vector<std::string>>(&entry->second);
                if (!chosen)
                    continue;
                auto optionId = option->elementId.value_or("");
                if (std::find(chosen->begin(), chosen->end(), optionId) == chosen->end())
                    chosen->push_back(optionId);
            }
        }
    }
    return answers;
}

std::map<std::string, std::string> QuestionnaireDetailReply::toJsonDataObject(const AnswerDic& answers)
{
    std::map<std::string, std::string> texts;
    for (auto& [id, answer] : answers) {
        if (auto* text = std::get_if<std::string>(&answer)) {
            texts[id] = *text;
            continue;
        }
        std::string joined;
        bool first { true };
        // The variant has only two alternatives, so anything that is not text is a list: ["3","5"]
        // becomes "3,5".
        for (auto& optionId : std::get<std::vector<std::string>>(answer)) {
            if (!first)
                joined += ",";
            joined += optionId;
            first = false;
        }
        texts[id] = joined;
    }
    return texts;
}

std::string QuestionnaireDetailReply::answerText(const AnswerDic& answers)
{
    // nlohmann's default object orders its keys, so subject ids come out sorted.
    nlohmann::json object = nlohmann::json::object();
    for (auto& [id, text] : toJsonDataObject(answers))
        object[id] = text;
    // A broken UTF-8 sequence becomes U+FFFD rather than stopping the writer.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
