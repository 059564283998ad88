/*
 * Keeps one form submission through DBOperation and sends it through RequestRoad. The stored
 * record and the confirming and sending flags are held in a State that is shared by pointer with
 * every pending callback. keep or takeUp must fill the state before either send does anything.
 * send marks the state as sending and copies the submission; an answer forgets it in the store and
 * in memory and clears both flags, while a failure clears sending and marks it confirming again.
 */
#include "app/KeptSubmission.h"

#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/RequestRoad.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"

struct KeptSubmission::State {
    std::optional<PendingSubOrder> kept;
    bool confirming { false };
    bool sending { false };

    // An answer came, made or refused: the submission is done with, in the store first.
    void answered(const PendingSubOrder& submission)
    {
        // The stored row goes first; a failure to forget it is only logged, and the in-memory
        // state is cleared either way.
        if (!DBOperation::Instance().forgetPendingSubOrder(submission.subOrderNo))
            foundation::Log::warning("kept submission: cannot forget " + submission.subOrderNo);
        // Cleared only when it is still the submission that was answered; a later keep may have
        // replaced it meanwhile.
        if (kept && kept->subOrderNo == submission.subOrderNo)
            kept.reset();
        confirming = false;
        sending = false;
    }
};

KeptSubmission::KeptSubmission(std::string module, std::string operation)
    : m_module(std::move(module))
    , m_operation(std::move(operation))
    , m_state(std::make_shared<State>())
{
}

bool KeptSubmission::takeUp(const Picks& ours)
{
    auto where = m_module + "/" + m_operation;
    for (auto& kept : DBOperation::Instance().pendingSubOrders(LoginConfig::Instance().userID(), where)) {
        // Every stored submission is offered; the last one that ours picks is taken, and a null
        // ours picks none.
        if (ours && ours(kept))
            m_state->kept = kept;
    }
    m_state->confirming = m_state->kept.has_value();
    return m_state->confirming;
}

bool KeptSubmission::keep(Parameters parameters)
{
    PendingSubOrder kept;
    kept.account = LoginConfig::Instance().userID();
    kept.idempotencyKey = Common::getUUIDString();
    // The order number is the idempotency key itself, and answered later forgets the stored row by
    // that number.
    kept.subOrderNo = kept.idempotencyKey;
    kept.params = std::move(parameters);
    kept.operation = m_module + "/" + m_operation;
    auto& store = DBOperation::Instance();
    // On failure nothing in State changes.
    if (!store.keepPendingSubOrders({ kept })) {
        Common::showBottomToast(store.keepFailureMessage());
        return false;
    }
    m_state->kept = std::move(kept);
    m_state->confirming = false;
    return true;
}

bool KeptSubmission::isKept() const { return m_state->kept.has_value(); }

const PendingSubOrder* KeptSubmission::submission() const { return m_state->kept ? &*m_state->kept : nullptr; }

std::string KeptSubmission::param(const std::string& key) const
{
    return m_state->kept ? m_state->kept->param(key) : std::string();
}

bool KeptSubmission::isConfirming() const { return m_state->kept && m_state->confirming; }

bool KeptSubmission::isSending() const { return m_state->sending; }

void KeptSubmission::sending() { m_state->sending = true; }

RequestFailure KeptSubmission::failure(RequestFailure::Handler lost) const
{
    // No answer: the submission stays kept, to be sent again as it was, and the form says it waits for the word.
    return RequestFailure::toast([state = m_state, lost = std::move(lost)](const RequestError& error) {
        state->sending = false;
        // Confirming again only if the submission is still kept, so the form shows the waiting
        // note.
        state->confirming = state->kept.has_value();
        if (lost)
            lost(error);
    });
}

void KeptSubmission::send(
    RequestRoad& road, const std::string& xmlParentNode, RecordsAnswer answered, RequestFailure::Handler lost)
{
    if (!m_state->kept)
        return;
    sending();
    // A copy, captured by the answer callback, so the answer handles exactly the submission that
    // was sent even if a later keep replaces the one in the state.
    auto kept = *m_state->kept;
    road.getArrayFromServer(
        m_module, m_operation, kept.params, xmlParentNode, RequestRoad::SubmissionKey { kept.idempotencyKey },
        [state = m_state, kept, answered = std::move(answered)](RecordList records) {
            state->answered(kept);
            if (answered)
                answered(kept, std::move(records));
        },
        failure(std::move(lost)));
}

void KeptSubmission::send(RequestRoad& road, TextAnswer answered, RequestFailure::Handler lost)
{
    if (!m_state->kept)
        return;
    sending();
    auto kept = *m_state->kept;
    road.getStringFromServer(
        m_module, m_operation, kept.params, RequestRoad::SubmissionKey { kept.idempotencyKey },
        [state = m_state, kept, answered = std::move(answered)](std::optional<std::string> text) {
            state->answered(kept);
            if (answered)
                answered(kept, std::move(text));
        },
        failure(std::move(lost)));
}

std::shared_ptr<ui::Label> KeptSubmission::makeNote()
{
    auto note = ui::make<ui::Label>();
    note->setFont(ui::Font::systemFont(13));
    note->setTextColor(ui::Color::rgb255(236, 68, 17));
    note->setTextAlignment(ui::TextAlignment::Center);
    note->setText(kConfirmingText);
    note->setHidden(true);
    return note;
}
