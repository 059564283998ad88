#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// The estates' questionnaires, at the web-app root.
//
// "sync_SyncQuestionnaire_getAllQuestionnaireListTI.do" answers the questionnaires of a project
// ("projectId") as "questionnaire" elements (mpqid, title, description, starttime, endtime), one the user
// has answered with "answered" "1" and the reason a second answer is refused ("errorMsg"); a request without a user id
// gets none. "sync_SyncQuestionnaire_getQuestionnaireDetailTI.do" answers the questions of
// one ("mpqid"): "subject" elements, each with its "subjectId" first, then "title", "type" and its options
// as "element" elements (elementId, title). "sync_SyncQuestionnaire_saveQuestionnaireAnswerTI.do" answers
// one "result" element whose "flag" is "1" when it keeps the answers, else "0": it refuses a missing user
// id, a questionnaire it does not know, a "questContent" that is not one JSON object of texts, a "questDate"
// not of the shape "yyyy-MM-dd HH:mm:ss" (24-hour clock), an answer sheet that does not answer every question of
// the questionnaire (kIncompleteReason: a choice that names no option of its question, more than one option for a
// single choice, a question left out; a free-text answer may be empty), and a second answer of one user to one
// questionnaire.
class QuestionnaireService : public ServiceModule {
public:
    using Fields = std::map<std::string, std::string>;
    struct Option {
        std::string elementId;
        std::string title;
    };
    struct Subject {
        std::string subjectId;
        std::string title;
        std::string type;
        std::vector<Option> options;
    };
    struct Questionnaire {
        std::string projectId;
        Fields fields; // mpqid, title, description, starttime, endtime (those present)
        std::vector<Subject> subjects;
    };
    struct Answer {
        std::string userId;
        std::string questId;
        std::string phone;
        std::string userName;
        std::string questContent;
        std::string questDate;
    };

    static constexpr const char* kListPath = "kvtapp/sync_SyncQuestionnaire_getAllQuestionnaireListTI.do";
    static constexpr const char* kDetailPath = "kvtapp/sync_SyncQuestionnaire_getQuestionnaireDetailTI.do";
    static constexpr const char* kSavePath = "kvtapp/sync_SyncQuestionnaire_saveQuestionnaireAnswerTI.do";
    // The reason ("errorMsg") the operator gives a resident answering a questionnaire a second time.
    static constexpr const char* kAnsweredReason = "您已参与过该问卷调查，不能重复提交";
    // The reason ("errorMsg") given for an answer sheet that leaves a question of the questionnaire unanswered.
    static constexpr const char* kIncompleteReason = "问卷回答不完整";

    explicit QuestionnaireService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // Replaces the questionnaires and forgets the answers; for tests.
    void setQuestionnaires(std::vector<Questionnaire> questionnaires);
    std::vector<Answer> answers() const;

    Reply list(const RecordedRequest& request) const;
    Reply detail(const RecordedRequest& request) const;
    Reply save(const RecordedRequest& request);

    // "yyyy-MM-dd HH:mm:ss" with a real month, day, hour, minute and second.
    static bool isAnswerTime(const std::string& text);
    // One JSON object whose members are all texts.
    static bool isAnswerContent(const std::string& text);
    // True when the answer text answers every question of the questionnaire with what the question offers.
    static bool answersEvery(const Questionnaire& questionnaire, const std::string& content);

private:
    void seed(const std::filesystem::path& dataDir);
    const Questionnaire* find(const std::string& mpqid) const;

    mutable std::mutex m_mutex;
    std::vector<Questionnaire> m_questionnaires;
    std::vector<Answer> m_answers;
    std::set<std::pair<std::string, std::string>> m_answered;
};

}
