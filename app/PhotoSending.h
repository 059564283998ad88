#pragma once

#include "app/RequestRoad.h"

#include <functional>
#include <memory>
#include <string>

class BaseViewController;

namespace ui {
class Image;
}

// One photo of a form on its way to a record: uploaded to the file server under a new file id, then
// registered under the record with the module's operation. Exactly one of the callbacks runs; a failure says
// which of the two steps failed.
struct PhotoSending {
    enum class Step { Upload, Register };
    using Done = std::function<void()>;
    using Failed = std::function<void(Step, const RequestError&)>;

    static void send(const std::shared_ptr<BaseViewController>& page, const ui::Image& photo,
        const std::string& module, const std::string& operation, const std::string& recordId, Done done,
        Failed failed);
};
