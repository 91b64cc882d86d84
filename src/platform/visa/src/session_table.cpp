/*
 * Keeps every open session in one map keyed by its handle, behind one mutex. add issues a fresh
 * handle and writes it into the session, find looks one up, and remove also takes out the sessions
 * a resource manager opened.
 */
#include "session.h"

namespace visa::detail {

ViSession SessionTable::add(SessionPtr s) {
  std::lock_guard lock(mu_);
  ViSession vi = ++next_;
  // Skips VI_NULL if the counter wraps, so no session gets the null handle.
  if (vi == VI_NULL) vi = ++next_;
  s->handle = vi;
  sessions_.emplace(vi, std::move(s));
  return vi;
}

SessionPtr SessionTable::find(ViSession vi) const {
  std::lock_guard lock(mu_);
  auto it = sessions_.find(vi);
  return it == sessions_.end() ? nullptr : it->second;
}

std::vector<SessionPtr> SessionTable::remove(ViSession vi) {
  std::lock_guard lock(mu_);
  std::vector<SessionPtr> out;
  auto it = sessions_.find(vi);
  if (it == sessions_.end()) return out;
  out.push_back(it->second);
  sessions_.erase(it);
  // Children are matched by their rm field, after the manager itself, so the manager comes first
  // in the result.
  if (out.front()->isRm) {
    for (auto s = sessions_.begin(); s != sessions_.end();) {
      if (s->second->rm == vi) {
        out.push_back(s->second);
        s = sessions_.erase(s);
      } else {
        ++s;
      }
    }
  }
  return out;
}

SessionTable& table() {
  static SessionTable t;
  return t;
}

}  // namespace visa::detail
