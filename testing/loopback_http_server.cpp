// SPDX-License-Identifier: MIT
#include "testing/loopback_http_server.h"

#include <algorithm>
#include <cctype>

namespace testing_support {

CLoopbackHttpServer::CLoopbackHttpServer(ReplyHandler handler)
    : m_clsHandler(std::move(handler)),
      m_clsServer([this](CTestHttpConnection& connection) { Serve(connection); }) {}

CLoopbackHttpServer::~CLoopbackHttpServer() = default;

std::vector<RecordedRequest> CLoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_clsMutex);
    return m_clsRequests;
}

void CLoopbackHttpServer::Serve(CTestHttpConnection& connection) {
    for (;;) {
        const std::string head = connection.ReadHead();
        if (head.empty()) {
            return;
        }
        RecordedRequest request;
        request.head = head.substr(0, head.size() - 2);
        request.target = RequestTarget(request.head);
        request.connection = connection.Number();
        {
            std::lock_guard<std::mutex> lock(m_clsMutex);
            m_clsRequests.push_back(request);
        }
        const ScriptedReply reply = m_clsHandler(request);
        if (!SendReply(connection, reply) || reply.close) {
            return;
        }
    }
}

// False when the connection broke on the way.
bool CLoopbackHttpServer::SendReply(CTestHttpConnection& connection, const ScriptedReply& reply) {
    connection.Pause(reply.delayMs);
    const std::size_t piece = reply.pieceBytes > 0 ? reply.pieceBytes : reply.bytes.size();
    bool open = true;
    for (std::size_t offset = 0; open && offset < reply.bytes.size(); offset += piece) {
        const std::size_t size = std::min(piece, reply.bytes.size() - offset);
        open = connection.Send(std::string_view(reply.bytes).substr(offset, size));
        m_nBytesSent += open ? size : 0;
        if (reply.pieceDelayMs > 0 && offset + size < reply.bytes.size()) {
            connection.Pause(reply.pieceDelayMs);
        }
    }
    connection.Pause(reply.stallMs);
    return open;
}

std::string CLoopbackHttpServer::Response(int status, const std::string& body,
                                          const std::vector<std::string>& headers) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n";
    bool sized = false;
    for (const std::string& header : headers) {
        std::string lower = header;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // "x-unsized" is a marker for the server itself: it suppresses Content-Length and is not
        // sent.
        sized = sized || lower.rfind("content-length:", 0) == 0 ||
                lower.rfind("transfer-encoding:", 0) == 0 || lower == "x-unsized";
        if (lower != "x-unsized") {
            text += header + "\r\n";
        }
    }
    if (!sized) {
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return text + "\r\n" + body;
}

// Sizes are written in hex without leading zeros: 26 bytes at 16 per chunk give "10", "a" and the
// closing "0". chunkBytes must be above 0, since the offset advances by it.
std::string CLoopbackHttpServer::Chunked(const std::string& body, std::size_t chunkBytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (std::size_t offset = 0; offset < body.size(); offset += chunkBytes) {
        const std::size_t size = std::min(chunkBytes, body.size() - offset);
        std::string length;
        for (std::size_t n = size; n > 0; n >>= 4) {
            length.insert(length.begin(), HEX[n & 0x0F]);
        }
        text += length + "\r\n" + body.substr(offset, size) + "\r\n";
    }
    return text + "0\r\n\r\n";
}

}  // namespace testing_support
