#pragma once

#include "app/PendingSubOrder.h"
#include "app/Record.h"
#include "app/RequestFailure.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class RequestRoad;

namespace ui {
class Label;
}

// The one submission of a form sent under an idempotency key (RequestRoad::SubmissionKey), on a road whose form
// carries no order number of the app's (a group-buy, a service booking). It is kept in the local store under a
// fresh key before anything is sent, and until an answer comes, made or refused. Without an answer it stays kept:
// the form's next send is that same submission under that same key, which the operator answers with what the first
// made, and a form of the same thing opened later takes it up. While one is kept the form shows what was kept and
// takes no change, so that what the resident sees is what is sent.
//
// The state lives as long as a send under way, so an answer that comes after the form is gone still forgets it.
class KeptSubmission {
public:
    // What a form says while its kept submission waits for the operator's word, the same on every form.
    static constexpr const char* kConfirmingText = "上次提交正在确认中";

    using Picks = std::function<bool(const PendingSubOrder&)>;
    using RecordsAnswer = std::function<void(const PendingSubOrder&, RecordList)>;
    using TextAnswer = std::function<void(const PendingSubOrder&, std::optional<std::string>)>;

    // The road's module and operation, "rest/goodsModuleInfo" and "uploadServiceOrders" say.
    KeptSubmission(std::string module, std::string operation);

    // Takes up the signed-in resident's latest kept submission to this operation that `ours` picks as the form's
    // own; true when there is one. Its answer was never seen, so the form says kConfirmingText.
    bool takeUp(const Picks& ours);
    // Keeps a new submission of parameters under a fresh key, before anything is sent. When the local store cannot
    // keep it, nothing is kept, the resident is told why, and the answer is false: nothing may be sent then.
    bool keep(Parameters parameters);

    bool isKept() const;
    // The kept submission, or null.
    const PendingSubOrder* submission() const;
    // A value of the kept submission's form, or the empty text.
    std::string param(const std::string& key) const;
    // Kept, and its answer was lost or never seen here: the form shows kConfirmingText.
    bool isConfirming() const;
    // A send is under way.
    bool isSending() const;

    // Sends the kept submission as it was kept, under its key, with the reply read as the records named
    // xmlParentNode or as the root's text. An answer forgets it before `answered` runs with it; without one it stays
    // kept (the failure is toasted) and `lost` runs. Nothing is sent when nothing is kept.
    void send(
        RequestRoad& road, const std::string& xmlParentNode, RecordsAnswer answered, RequestFailure::Handler lost);
    void send(RequestRoad& road, TextAnswer answered, RequestFailure::Handler lost);

    // The line that says kConfirmingText, in the one look every form gives it; hidden until the form shows it.
    static std::shared_ptr<ui::Label> makeNote();

private:
    struct State;

    void sending();
    RequestFailure failure(RequestFailure::Handler lost) const;

    std::string m_module;
    std::string m_operation;
    std::shared_ptr<State> m_state;
};
