#pragma once

// The window's version of support/QueuedReplyTest.h: a sensor on the in-memory TCP link that
// answers each order from its own queue of literal replies shortly after the request; an order with
// nothing queued gets no answer. The link starts out working, with the parameter page in front.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "support/LinkReports.h"
#include "support/TestPanel.h"

namespace qv::test {

class PanelQueuedReplyTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ctx.linkSettings.protocol = LINK_TCPIP;
        ASSERT_EQ(connectReceivingTcp(ctx), 0);
        ctx.link.tcpConnected = 1;
        panel.tcp.onWrite([this](const Bytes& request) {
            auto& queue = replies_[request.at(1)];
            if (!queue.empty()) {
                panel.tcp.deliverIn(0.01, queue.front());
                queue.pop_front();
            }
        });
        makeLinkWork(ctx);
    }

    void answer(std::uint8_t order, const Bytes& reply) { replies_[order].push_back(reply); }
    // Every request written, in order.
    std::vector<Bytes> requests() const {
        std::vector<Bytes> sent;
        for (const auto& w : panel.tcp.writes()) {
            sent.push_back(w.bytes);
        }
        return sent;
    }

  private:
    std::map<std::uint8_t, std::deque<Bytes>> replies_;
};

}  // namespace qv::test
