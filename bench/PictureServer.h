#pragma once

#include "server/StandInServer.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <stdlib.h>

// The stand-in operator on loopback serving one picture body under several addresses,
// "files/<folder>/<n>.<extension>" for n from 0, for the picture benchmarks.
class PictureServer {
public:
    PictureServer(std::string folder, std::string extension, std::string contentType, const std::string& body,
        int count)
        : m_folder(std::move(folder))
        , m_extension(std::move(extension))
    {
        m_server.setRecording(false);
        for (int i = 0; i < count; ++i) {
            operatorstub::Reply reply;
            reply.contentType = contentType;
            reply.body = body;
            m_server.script(path(i), reply);
        }
        if (!m_server.start())
            std::abort();
    }

    std::string baseURL() const { return m_server.baseURL(); }
    std::string url(int i) const { return m_server.baseURL() + path(i); }

private:
    std::string path(int i) const { return "files/" + m_folder + "/" + std::to_string(i) + "." + m_extension; }

    std::string m_folder;
    std::string m_extension;
    operatorstub::StandInServer m_server;
};

// A fresh folder of its own under the system's temporary folder.
inline std::filesystem::path temporaryBenchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brellisk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}
