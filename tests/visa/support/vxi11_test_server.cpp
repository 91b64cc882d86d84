#include "vxi11_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <rpc/rpc.h>
// after rpc.h, which it needs
#include <rpc/pmap_prot.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "vxi11.h"

namespace tqtest {

struct Vxi11TestServer::Impl {
  mutable std::mutex mu;
  std::vector<std::string> messages;
  std::deque<std::string> replies;
  std::string partial;
  std::uint8_t stb = 0;
  int local = 0, remote = 0, clears = 0, links = 0;
  long nextLid = 1;
  std::uint16_t pmPort = 0, corePort = 0;
  SVCXPRT* pmXprt = nullptr;
  SVCXPRT* coreXprt = nullptr;
  std::atomic<bool> stopping{false};
  std::thread loop;

  void handleMessage(std::string m) {
    messages.push_back(m);
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    if (m == "*IDN?")
      replies.push_back("TQ,VXITEST,1,1.0\n");
    else if (m == "BIG?")
      replies.push_back(std::string(200, 'x') + "\n");
    else if (m == "LINES?")
      replies.push_back("A\nB\n");
    else if (m.rfind("ECHO ", 0) == 0)
      replies.push_back(m.substr(5) + "\n");
    else if (m.rfind("SETSTB ", 0) == 0)
      stb = static_cast<std::uint8_t>(std::atoi(m.c_str() + 7));
  }
};

namespace {

Vxi11TestServer::Impl* gImpl = nullptr;

void dispatchPmap(svc_req* rq, SVCXPRT* xp) {
  if (rq->rq_proc == NULLPROC) {
    svc_sendreply(xp, reinterpret_cast<xdrproc_t>(xdr_void), nullptr);
    return;
  }
  if (rq->rq_proc != PMAPPROC_GETPORT) {
    svcerr_noproc(xp);
    return;
  }
  pmap args{};
  if (!svc_getargs(xp, reinterpret_cast<xdrproc_t>(xdr_pmap), reinterpret_cast<char*>(&args))) {
    svcerr_decode(xp);
    return;
  }
  u_long port = (args.pm_prog == DEVICE_CORE && args.pm_prot == IPPROTO_TCP) ? gImpl->corePort : 0;
  svc_sendreply(xp, reinterpret_cast<xdrproc_t>(xdr_u_long), reinterpret_cast<char*>(&port));
}

template <typename Args, typename Res, typename Fn>
void serve(SVCXPRT* xp, xdrproc_t xin, xdrproc_t xout, Fn fn) {
  Args args{};
  if (!svc_getargs(xp, xin, reinterpret_cast<char*>(&args))) {
    svcerr_decode(xp);
    return;
  }
  Res res{};
  fn(args, res);
  svc_sendreply(xp, xout, reinterpret_cast<char*>(&res));
  svc_freeargs(xp, xin, reinterpret_cast<char*>(&args));
}

#define XP(f) reinterpret_cast<xdrproc_t>(f)

void dispatchCore(svc_req* rq, SVCXPRT* xp) {
  Vxi11TestServer::Impl& s = *gImpl;
  switch (rq->rq_proc) {
    case NULLPROC:
      svc_sendreply(xp, XP(xdr_void), nullptr);
      return;
    case create_link:
      serve<Create_LinkParms, Create_LinkResp>(xp, XP(xdr_Create_LinkParms), XP(xdr_Create_LinkResp),
          [&](Create_LinkParms& a, Create_LinkResp& r) {
            std::lock_guard lock(s.mu);
            if (std::strcmp(a.device, "inst0") != 0) {
              r.error = VXI11_ERR_NOT_ACCESSIBLE;
              return;
            }
            r.error = 0;
            r.lid = s.nextLid++;
            r.abortPort = 0;
            r.maxRecvSize = 1024;
            ++s.links;
          });
      return;
    case device_write:
      serve<Device_WriteParms, Device_WriteResp>(xp, XP(xdr_Device_WriteParms), XP(xdr_Device_WriteResp),
          [&](Device_WriteParms& a, Device_WriteResp& r) {
            std::lock_guard lock(s.mu);
            s.partial.append(a.data.data_val, a.data.data_len);
            if (a.flags & VXI11_FLAG_END) {
              s.handleMessage(std::move(s.partial));
              s.partial.clear();
            }
            r.error = 0;
            r.size = a.data.data_len;
          });
      return;
    case device_read: {
      Device_ReadParms a{};
      if (!svc_getargs(xp, XP(xdr_Device_ReadParms), reinterpret_cast<char*>(&a))) {
        svcerr_decode(xp);
        return;
      }
      Device_ReadResp r{};
      std::string out;
      {
        std::unique_lock lock(s.mu);
        if (s.replies.empty()) {
          lock.unlock();
          std::this_thread::sleep_for(
              std::chrono::milliseconds(std::min<unsigned long>(a.io_timeout, 1000)));
          r.error = VXI11_ERR_IO_TIMEOUT;
        } else {
          std::string& front = s.replies.front();
          std::size_t n = std::min<std::size_t>(front.size(), a.requestSize);
          bool chr = false;
          if (a.flags & VXI11_FLAG_TERMCHRSET) {
            const auto pos = front.find(a.termChar);
            if (pos != std::string::npos && pos < n) {
              n = pos + 1;
              chr = true;
            }
          }
          out = front.substr(0, n);
          front.erase(0, n);
          if (front.empty()) {
            s.replies.pop_front();
            r.reason = VXI11_REASON_END | (chr ? VXI11_REASON_CHR : 0);
          } else {
            r.reason = chr ? VXI11_REASON_CHR : VXI11_REASON_REQCNT;
          }
        }
      }
      r.data.data_len = static_cast<u_int>(out.size());
      r.data.data_val = out.data();
      svc_sendreply(xp, XP(xdr_Device_ReadResp), reinterpret_cast<char*>(&r));
      return;
    }
    case device_readstb:
      serve<Device_GenericParms, Device_ReadStbResp>(xp, XP(xdr_Device_GenericParms), XP(xdr_Device_ReadStbResp),
          [&](Device_GenericParms&, Device_ReadStbResp& r) {
            std::lock_guard lock(s.mu);
            r.error = 0;
            r.stb = s.stb;
          });
      return;
    case device_clear:
    case device_local:
    case device_remote: {
      const auto proc = rq->rq_proc;
      serve<Device_GenericParms, Device_Error>(xp, XP(xdr_Device_GenericParms), XP(xdr_Device_Error),
          [&](Device_GenericParms&, Device_Error& r) {
            std::lock_guard lock(s.mu);
            if (proc == device_clear) {
              ++s.clears;
              s.replies.clear();
            } else if (proc == device_local) {
              ++s.local;
            } else {
              ++s.remote;
            }
            r.error = 0;
          });
      return;
    }
    case destroy_link:
      serve<Device_Link, Device_Error>(xp, XP(xdr_Device_Link), XP(xdr_Device_Error),
          [&](Device_Link&, Device_Error& r) {
            std::lock_guard lock(s.mu);
            --s.links;
            r.error = 0;
          });
      return;
    default:
      svcerr_noproc(xp);
  }
}

int listenLoopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // inherited by accepted links
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

void pollOnce(int ms) {
  std::vector<pollfd> fds(svc_pollfd, svc_pollfd + svc_max_pollfd);
  const int n = ::poll(fds.data(), fds.size(), ms);
  if (n > 0) svc_getreq_poll(fds.data(), n);
}

}  // namespace

Vxi11TestServer::Vxi11TestServer() : impl_(std::make_unique<Impl>()) {
  gImpl = impl_.get();
  const int pmFd = listenLoopback(impl_->pmPort);
  const int coreFd = listenLoopback(impl_->corePort);
  if (pmFd < 0 || coreFd < 0) return;
  impl_->pmXprt = svctcp_create(pmFd, 0, 0);
  impl_->coreXprt = svctcp_create(coreFd, 0, 0);
  svc_register(impl_->pmXprt, PMAPPROG, PMAPVERS, dispatchPmap, 0);
  svc_register(impl_->coreXprt, DEVICE_CORE, DEVICE_CORE_VERSION, dispatchCore, 0);
  impl_->loop = std::thread([this] {
    while (!impl_->stopping) pollOnce(20);
  });
}

Vxi11TestServer::~Vxi11TestServer() {
  stop();
  gImpl = nullptr;
}

void Vxi11TestServer::stop() {
  if (!impl_->loop.joinable()) return;
  impl_->stopping = true;
  impl_->loop.join();
  // Break every connection; the library drops them on the next pass.
  for (int i = 0; i < svc_max_pollfd; ++i)
    if (svc_pollfd[i].fd >= 0) ::shutdown(svc_pollfd[i].fd, SHUT_RDWR);
  pollOnce(0);
  svc_unregister(PMAPPROG, PMAPVERS);
  svc_unregister(DEVICE_CORE, DEVICE_CORE_VERSION);
  if (impl_->pmXprt) svc_destroy(impl_->pmXprt);
  if (impl_->coreXprt) svc_destroy(impl_->coreXprt);
  impl_->pmXprt = impl_->coreXprt = nullptr;
}

bool Vxi11TestServer::running() const { return impl_->loop.joinable() && !impl_->stopping; }
std::uint16_t Vxi11TestServer::portmapperPort() const { return impl_->pmPort; }
std::uint16_t Vxi11TestServer::corePort() const { return impl_->corePort; }
std::vector<std::string> Vxi11TestServer::messages() const {
  std::lock_guard lock(impl_->mu);
  return impl_->messages;
}
int Vxi11TestServer::localCalls() const {
  std::lock_guard lock(impl_->mu);
  return impl_->local;
}
int Vxi11TestServer::remoteCalls() const {
  std::lock_guard lock(impl_->mu);
  return impl_->remote;
}
int Vxi11TestServer::clearCalls() const {
  std::lock_guard lock(impl_->mu);
  return impl_->clears;
}
int Vxi11TestServer::links() const {
  std::lock_guard lock(impl_->mu);
  return impl_->links;
}

}  // namespace tqtest
