/*
 * Serves the seeded questionnaires over three paths: list and detail build XML documents from the
 * questionnaires read from seed/questionnaires.xml, and save checks an answer sheet before keeping
 * it. One mutex guards the questionnaires, the kept answers and the set of (user id, mpqid) pairs
 * already answered, and find must be called with it held. save checks the request's own fields
 * before taking the lock, then under it looks up the questionnaire by its mpqid field, checks that
 * every question is answered and records the pair, so a second answer by the same user is refused.
 */
#include "server/QuestionnaireService.h"
#include "server/Unchanged.h"

#include "server/BodyReader.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace operatorstub {

namespace {

    // Only the value is escaped; the element name goes in as given, so it must already be a valid
    // XML name, such as a seed field key.
    std::string tag(const std::string& name, const std::string& value)
    {
        return "<" + name + ">" + SeedXml::escaped(value) + "</" + name + ">";
    }

    // Builds the single result element. For example, flagReply(false, kAnsweredReason) gives flag
    // 0 followed by an errorMsg, while flagReply(true) gives flag 1 and no errorMsg at all.
    Reply flagReply(bool kept, const std::string& reason = {})
    {
        std::string result = std::string("<flag>") + (kept ? "1" : "0") + "</flag>";
        if (!reason.empty())
            result += "<errorMsg>" + SeedXml::escaped(reason) + "</errorMsg>";
        Reply reply;
        reply.body = SeedXml::document("<list>\n  <result>" + result + "</result>\n</list>\n");
        return reply;
    }

    // The number of the digits at text[from, from + count), or -1 when any is not a digit.
    int number(const std::string& text, size_t from, size_t count)
    {
        // Digits are read left to right. For example, "0912" with from 1 and count 2 reads '9' and
        // then '1', giving 91. The caller must make sure that from + count stays inside the text.
        int value { 0 };
        for (size_t i = from; i < from + count; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i])))
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    }

}

// When SeedXml::read yields nothing, the service starts with no questionnaires, so list gives
// empty lists and every save is refused.
QuestionnaireService::QuestionnaireService(const std::filesystem::path& dataDir) { seed(dataDir); }

void QuestionnaireService::seed(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "questionnaires.xml");
    if (!root)
        return;
    for (auto& element : root->children) {
        if (element.name != "questionnaire")
            continue;
        Questionnaire questionnaire;
        questionnaire.projectId = element.field("projectId");
        // Every field except projectId and subject is copied. Fields is a std::map, so list later
        // writes these tags in key order, not in the order the seed file gives them.
        for (auto& [key, value] : element.fields) {
            if (key != "projectId" && key != "subject")
                questionnaire.fields[key] = value;
        }
        for (auto& child : element.children) {
            if (child.name != "subject")
                continue;
            // Only "element" children become options; any other child of a subject is ignored.
            Subject subject { child.field("subjectId"), child.field("title"), child.field("type"), {} };
            for (auto& option : child.children) {
                if (option.name == "element")
                    subject.options.push_back({ option.field("elementId"), option.field("title") });
            }
            questionnaire.subjects.push_back(std::move(subject));
        }
        m_questionnaires.push_back(std::move(questionnaire));
    }
}

void QuestionnaireService::install(StandInServer& server)
{
    // list and detail are registered through handleReading and save through handle; save is the
    // only handler that changes the store.
    server.handleReading(kListPath, [this](const RecordedRequest& request) { return list(request); });
    server.handleReading(kDetailPath, [this](const RecordedRequest& request) { return detail(request); });
    server.handle(kSavePath, [this](const RecordedRequest& request) { return save(request); });
}

void QuestionnaireService::setQuestionnaires(std::vector<Questionnaire> questionnaires)
{
    std::lock_guard lock(m_mutex);
    // The answers and answered pairs are cleared as well, so answers to the replaced
    // questionnaires cannot block or be counted against the new ones.
    m_questionnaires = std::move(questionnaires);
    m_answers.clear();
    m_answered.clear();
}

std::vector<QuestionnaireService::Answer> QuestionnaireService::answers() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so the caller can read it while saves go on.
    return m_answers;
}

const QuestionnaireService::Questionnaire* QuestionnaireService::find(const std::string& mpqid) const
{
    // The lookup is by the "mpqid" field, not by projectId. A questionnaire without an mpqid never
    // matches, and when two share one, the first wins.
    for (auto& questionnaire : m_questionnaires) {
        auto id = questionnaire.fields.find("mpqid");
        if (id != questionnaire.fields.end() && id->second == mpqid)
            return &questionnaire;
    }
    return nullptr;
}

Reply QuestionnaireService::list(const RecordedRequest& request) const
{
    auto user = request.param("userId").value_or("");
    auto project = request.param("projectId").value_or("");
    std::string body { "<list>\n" };
    // A request without a user id gets an empty list. A missing projectId is compared as an empty
    // text, so it matches only questionnaires whose projectId is empty.
    if (!user.empty()) {
        std::lock_guard lock(m_mutex);
        for (auto& questionnaire : m_questionnaires) {
            if (questionnaire.projectId != project)
                continue;
            body += "  <questionnaire>";
            for (auto& [key, value] : questionnaire.fields)
                body += tag(key, value);
            // A questionnaire the user has answered says so, with the reason a second answer is refused.
            auto id = questionnaire.fields.find("mpqid");
            if (id != questionnaire.fields.end() && m_answered.contains({ user, id->second }))
                body += tag("answered", "1") + tag("errorMsg", kAnsweredReason);
            body += "</questionnaire>\n";
        }
    }
    Reply reply;
    reply.body = SeedXml::document(body + "</list>\n");
    return reply;
}

Reply QuestionnaireService::detail(const RecordedRequest& request) const
{
    std::string body { "<list>\n" };
    // A missing user id, or an mpqid that no questionnaire has, both give an empty list.
    if (!request.param("userId").value_or("").empty()) {
        std::lock_guard lock(m_mutex);
        if (auto* questionnaire = find(request.param("mpqid").value_or(""))) {
            for (auto& subject : questionnaire->subjects) {
                // The id comes first: the app finds a question's options after it.
                body += "  <subject>" + tag("subjectId", subject.subjectId) + tag("title", subject.title)
                    + tag("type", subject.type) + "\n";
                for (auto& option : subject.options)
                    body += "    <element>" + tag("elementId", option.elementId) + tag("title", option.title)
                        + "</element>\n";
                body += "  </subject>\n";
            }
        }
    }
    Reply reply;
    reply.body = SeedXml::document(body + "</list>\n");
    return reply;
}

Reply QuestionnaireService::save(const RecordedRequest& request)
{
    // The initializer is positional, following Answer's member order. phone and userName are kept
    // as sent and are never checked.
    Answer answer { request.param("userId").value_or(""), request.param("questId").value_or(""),
        request.param("phone").value_or(""), request.param("userName").value_or(""),
        request.param("questContent").value_or(""), request.param("questDate").value_or("") };
    // The checks that need no shared state come first, so a malformed request is refused without
    // taking the lock.
    if (answer.userId.empty() || !isAnswerContent(answer.questContent) || !isAnswerTime(answer.questDate))
        return unchanged(flagReply(false));
    std::lock_guard lock(m_mutex);
    auto* questionnaire = find(answer.questId);
    if (!questionnaire)
        return unchanged(flagReply(false));
    // Completeness is checked before the repeat check. An incomplete second answer therefore gets
    // kIncompleteReason, not kAnsweredReason, and it does not record the pair.
    if (!answersEvery(*questionnaire, answer.questContent))
        return unchanged(flagReply(false, kIncompleteReason));
    // emplace returns false in .second when the (user, mpqid) pair is already present; only a
    // first complete answer gets past this line.
    if (!m_answered.emplace(answer.userId, answer.questId).second)
        return unchanged(flagReply(false, kAnsweredReason));
    m_answers.push_back(std::move(answer));
    return flagReply(true);
}

bool QuestionnaireService::isAnswerTime(const std::string& text)
{
    // yyyy-MM-dd HH:mm:ss
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return false;
    // number gives -1 when it meets a non-digit, and every range test below rejects -1; a month of
    // "1x" therefore fails. Each part is range-checked on its own, with the day taken as 1 to 31.
    int year = number(text, 0, 4);
    int month = number(text, 5, 2);
    int day = number(text, 8, 2);
    int hour = number(text, 11, 2);
    int minute = number(text, 14, 2);
    int second = number(text, 17, 2);
    return year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 && minute >= 0
        && minute <= 59 && second >= 0 && second <= 59;
}

bool QuestionnaireService::answersEvery(const Questionnaire& questionnaire, const std::string& content)
{
    // The parse is done without exceptions. A questionnaire without subjects can never be answered
    // completely, so it always fails here.
    auto json = nlohmann::json::parse(content, nullptr, false);
    if (json.is_discarded() || !json.is_object() || questionnaire.subjects.empty())
        return false;
    for (auto& subject : questionnaire.subjects) {
        // Answers are looked up by subjectId. Members naming no question are ignored, but each
        // question needs a text member.
        auto answer = json.find(subject.subjectId);
        if (answer == json.end() || !answer->is_string())
            return false;
        // A free-text answer may be empty; a choice names options of its own question, one for a single choice.
        if (subject.type == "2")
            continue;
        auto text = answer->get<std::string>();
        std::vector<std::string> chosen;
        // Splits on commas. For example, "a,b" gives "a" and "b", "" gives a single empty id, and
        // "a," gives "a" and an empty id. An empty id passes only if an option has an empty
        // elementId.
        for (size_t start = 0;;) {
            auto comma = text.find(',', start);
            chosen.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        // Type "0" needs exactly one id. Any other type except "2" accepts one or more ids, each
        // of which must be offered.
        if (subject.type == "0" && chosen.size() != 1)
            return false;
        for (auto& id : chosen) {
            bool offered = std::any_of(subject.options.begin(), subject.options.end(),
                [&](const Option& option) { return option.elementId == id; });
            if (!offered)
                return false;
        }
    }
    return true;
}

bool QuestionnaireService::isAnswerContent(const std::string& text)
{
    // An empty object passes this check; answersEvery is what then requires a member for each
    // question.
    auto json = BodyReader::json(text);
    if (json.is_discarded() || !json.is_object())
        return false;
    for (auto& member : json.items()) {
        if (!member.value().is_string())
            return false;
    }
    return true;
}

}
