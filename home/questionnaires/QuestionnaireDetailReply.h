#pragma once

#include "home/questionnaires/QuestionnaireSurveySubjectModel.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The questionnaire detail reply and the answers sent back.
//
// The questions are the reply's "subject" elements. A question's options are read from the piece of the raw
// text that starts at the first "<subjectId>ID</subjectId>" and ends before the next "</subject>", parsed on
// its own: the server's reply must put every question's options after its id element, written exactly so.
// A question whose id is absent, whose marker is not in the text, that has no "</subject>" after it, or whose
// piece is not well-formed XML gets no options.
class QuestionnaireDetailReply {
public:
    using Questions = std::vector<std::shared_ptr<QuestionnaireSurveySubjectModel>>;
    // Subject id to the answer: the typed text or the chosen option's id, or the chosen options' ids.
    using Answer = std::variant<std::string, std::vector<std::string>>;
    using AnswerDic = std::map<std::string, Answer>;

    QuestionnaireDetailReply() = delete;

    static Questions read(const std::string& reply);
    // The questionnaire of a reply, or none when the reply is no XML document or holds no question: a
    // questionnaire that did not come, never one without questions.
    static std::optional<Questions> readQuestionnaire(const std::string& reply);
    // The wrapped piece of text that holds the options of the question with this id; none when it cannot be
    // cut out.
    static std::optional<std::string> optionsPiece(const std::string& reply, const std::optional<std::string>& subjectId);

    // One entry per answered question: free text always (the empty text too), a single choice for its
    // chosen option, a multiple choice for its chosen options in order; other types none.
    static AnswerDic parseAnswerToDic(const Questions& questions);
    // Lists become their ids joined by ",".
    static std::map<std::string, std::string> toJsonDataObject(const AnswerDic& answers);
    // The answers as one compact JSON object of texts, in UTF-8.
    static std::string answerText(const AnswerDic& answers);
};
