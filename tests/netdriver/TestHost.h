/*
 * Stands in for the driver's host window. The constructor points both the send and the post
 * callback of a RigDriverHost at one static function, with this object as its context, and
 * handle() gives that structure to the driver. Each call becomes a Delivery; a call from another
 * thread is passed to the UiHandover rather than recorded on the calling thread. Deliveries are
 * appended under a mutex, so the test can read, count or clear them while the driver keeps
 * calling.
 */
#pragma once
// A rig driver host for the tests: receives WM_DRIVER_DATA on the test's main thread (the
// driver's receive thread waits, as with SendMessage) and copies the announced bytes at once.
#include "platform/RigDriverApi.h"
#include "platform/UiHandover.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QThread>

#include <functional>

namespace vyxtest {

constexpr unsigned kWmDriverData = 0x0400 + 20;
constexpr unsigned kWmDriverAudio = 0x0400 + 21;
constexpr unsigned kWmDriverHelp = 0x0400 + 22;

class TestHost {
public:
    struct Delivery {
        unsigned message;
        int length;
        int slot;
        QByteArray bytes;
        bool onUiThread;
    };

    explicit TestHost(std::function<std::intptr_t(int)> getBuff)
        : getBuff_(std::move(getBuff)), handover_(QCoreApplication::instance()) {
        host_.context = this;
        host_.sendMessage = &TestHost::send;
        host_.postMessage = &TestHost::send;
    }
    // Stops the hand-over before the members it could still reach are destroyed.
    ~TestHost() { handover_.stop(); }

    RigDriverHost* handle() { return &host_; }
    QList<Delivery> deliveries() const {
        QMutexLocker l(&mutex_);
        return deliveries_;
    }
    QByteArray receivedBytes() const {
        QByteArray all;
        for (const auto& d : deliveries())
            all += d.bytes;
        return all;
    }
    int count() const {
        QMutexLocker l(&mutex_);
        return int(deliveries_.size());
    }
    void clear() {
        QMutexLocker l(&mutex_);
        deliveries_.clear();
    }

private:
    static std::intptr_t send(void* ctx, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        auto* self = static_cast<TestHost*>(ctx);
        auto handle = [self, message, wParam, lParam] {
            // The length comes from wParam and the slot from lParam; onUiThread records which
            // thread actually ran the handler.
            Delivery d{message, int(wParam), int(lParam), {},
                       QThread::currentThread() == QCoreApplication::instance()->thread()};
            // Only data messages announcing 1 to 256 bytes are copied, from the address getBuff_
            // returns for the slot; any other message, or a length of 0, is recorded with empty
            // bytes.
            if (message == kWmDriverData && wParam >= 1 && wParam <= 256) {
                const std::intptr_t address = self->getBuff_(int(lParam));
                // A zero address from getBuff_ leaves the delivery recorded but without bytes.
                if (address)
                    d.bytes = QByteArray(reinterpret_cast<const char*>(address), qsizetype(wParam));
            }
            QMutexLocker l(&self->mutex_);
            self->deliveries_.append(d);
        };
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            handle();
        else
            self->handover_.send(handle);
        // Returns 0 for every message, whether the driver sent or posted it.
        return 0;
    }

    RigDriverHost host_{};
    std::function<std::intptr_t(int)> getBuff_;
    vyx::UiHandover handover_;
    mutable QMutex mutex_;
    QList<Delivery> deliveries_;
};

}  // namespace vyxtest
