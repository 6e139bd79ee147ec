// The observer side of a subject/observer pair: remembers the subjects an observer is
// attached to, so that the observer's destructor can detach it from each of them.
// Thread: the thread of the subjects.
#pragma once

#include <set>

namespace nsHelper {

template <class TSubject>
class CObserverPatternBase {
 public:
  CObserverPatternBase(const CObserverPatternBase&) = delete;
  CObserverPatternBase& operator=(const CObserverPatternBase&) = delete;

  const std::set<TSubject*>& GetSubjects() const { return m_setSubjects; }

  // Called by the subject when it attaches or detaches this observer.
  void SubjectAttached(TSubject* subject) { m_setSubjects.insert(subject); }
  void SubjectDetached(TSubject* subject) { m_setSubjects.erase(subject); }

 protected:
  CObserverPatternBase() = default;
  ~CObserverPatternBase() = default;

 private:
  std::set<TSubject*> m_setSubjects;  // not owned
};

}  // namespace nsHelper
