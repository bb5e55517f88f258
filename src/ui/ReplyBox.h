#pragma once
// What a worker thread tells a window object when it is done, where the
// thread may outlive the object: the object lets go when it goes (the
// window never waits for the thread), and a reply posted after that is
// dropped; one posted before is dropped by Qt with the object.

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <mutex>
#include <utility>

namespace zor::ui {

class ReplyBox {
public:
    explicit ReplyBox(QObject* owner)
        : owner_(owner)
    {
    }
    // The owner goes: nothing more reaches it.
    void Drop()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        owner_ = nullptr;
    }
    // Runs reply on the owner's thread, if the owner is still there.
    template <class Reply> void Post(Reply reply)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (owner_)
            QMetaObject::invokeMethod(owner_, std::move(reply), Qt::QueuedConnection);
    }

private:
    std::mutex mutex_;
    QObject* owner_;
};

} // namespace zor::ui
