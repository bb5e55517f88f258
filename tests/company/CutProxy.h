#pragma once
// A TCP proxy of the tests' own on loopback, between the tool and the
// PostgreSQL server: it passes everything until the tool has sent a given
// number of bytes, then cuts both connections, as a link lost in the middle
// of a batch does; or, stalling, passes nothing more and keeps them open,
// for a tool killed while it waits in the middle of a batch.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace zor::company {

class CutProxy {
public:
    CutProxy(uint16_t serverPort, size_t cutAfter, bool stall = false)
        : serverPort_(serverPort)
        , cutAfter_(cutAfter)
        , stall_(stall)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 4);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~CutProxy()
    {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        thread_.join();
    }
    uint16_t Port() const { return port_; }
    // Whether the cut happened.
    bool Cut() const { return cut_; }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd p { listen_, POLLIN, 0 };
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int client = ::accept(listen_, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(serverPort_);
            if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                Pass(client, server);
            ::close(server);
            ::close(client);
        }
    }
    void Pass(int client, int server)
    {
        char buf[4096];
        while (!stop_ && !cut_) {
            pollfd p[2] { { client, POLLIN, 0 }, { server, POLLIN, 0 } };
            if (::poll(p, 2, 100) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
                if (n <= 0)
                    return;
                size_t pass = static_cast<size_t>(n);
                if (i == 0) {
                    if (sent_ + pass >= cutAfter_) {
                        pass = cutAfter_ - sent_;
                        cut_ = true;
                    }
                    sent_ += pass;
                }
                if (pass > 0 && ::write(p[1 - i].fd, buf, pass) < 0)
                    return;
                while (cut_ && stall_ && !stop_)
                    ::poll(nullptr, 0, 50);
                if (cut_)
                    return;
            }
        }
    }

    uint16_t serverPort_;
    size_t cutAfter_;
    bool stall_;
    size_t sent_ = 0;
    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_ { false };
    std::atomic<bool> cut_ { false };
    std::thread thread_;
};

} // namespace zor::company
