#pragma once

#include "camera/VideoStandIn.h"

#include <QSemaphore>
#include <atomic>
#include <thread>

// Guards calls made while a stand-in camera stalls: after a minute a thread of
// its own lifts the stall, so a call that waits on the camera ends, and is
// told, instead of holding the test for good.
class StallRelease
{
public:
    explicit StallRelease(std::shared_ptr<CVideoStandIn> camera)
        : m_guard([this, camera] {
              if (!m_returned.tryAcquire(1, 60000) && (m_lifted = true))
                  camera->setFaults(CVideoStandIn::NoFault);
          }) {}
    ~StallRelease() { returnedWhileStalled(); }
    // True when the calls returned with the stall still on.
    bool returnedWhileStalled()
    {
        if (m_guard.joinable() && (m_returned.release(), true))
            m_guard.join();
        return !m_lifted;
    }

private:
    QSemaphore m_returned;
    std::atomic<bool> m_lifted{false};
    std::thread m_guard;
};
