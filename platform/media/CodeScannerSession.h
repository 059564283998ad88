#pragma once

#include "platform/media/CodeType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media {

// The camera's capture of machine-readable codes. While it runs it reads what the camera sees and hands
// the codes it found to the handler on the main run loop, once for each picture the camera is shown.
// Used on the main thread only.
class CodeScannerSession {
public:
    using Handler = std::function<void(const std::vector<ScannedCode>&)>;

    CodeScannerSession() = default;
    ~CodeScannerSession();
    CodeScannerSession(const CodeScannerSession&) = delete;
    CodeScannerSession& operator=(const CodeScannerSession&) = delete;

    // Takes the default camera as input. Answers why it cannot (no camera, access denied), or nothing.
    std::optional<std::string> addCameraInput();
    bool hasInput() const { return m_hasInput; }

    const std::vector<CodeType>& availableCodeTypes() const;
    // Only these kinds are read; with none set nothing is, as on the platform.
    void setCodeTypes(std::vector<CodeType> types) { m_types = std::move(types); }
    const std::vector<CodeType>& codeTypes() const { return m_types; }

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Starting without a camera input does nothing.
    void start();
    void stop();
    bool isRunning() const { return m_running; }

private:
    void scanLater();

    bool m_hasInput { false };
    bool m_running { false };
    std::vector<CodeType> m_types;
    Handler m_handler;
    std::optional<uint64_t> m_observer;
    // Counts the pictures shown while running, so that each is reported once.
    uint64_t m_sceneNumber { 0 };
    uint64_t m_reportedScene { 0 };
    std::shared_ptr<int> m_alive { std::make_shared<int>(0) };
};

}
