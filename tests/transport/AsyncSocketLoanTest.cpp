// The socket component lending its notifications to a thread that waits
// for the socket: who runs them, in which order, and what the owner's event
// loop gets back.
#include <gtest/gtest.h>

#include <sys/eventfd.h>

#include <future>
#include <memory>

#include "AsyncSocketTestSupport.h"

namespace {

using namespace kvx::test;

class AsyncSocketLoanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseBuiltSocketLibrary();
    wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  void TearDown() override {
    for (auto& w : workers_) w->wait();
    ::close(wake);
  }

  // Connected to the peer, with the connect's notices run.
  std::unique_ptr<TAsyncSocket> ConnectedClient(LocalPeer& peer) {
    auto s = std::make_unique<TAsyncSocket>();
    log.Attach(*s);
    s->SetPort(peer.PortText());
    s->SetAddr(QStringLiteral("127.0.0.1"));
    s->Connect();
    EXPECT_TRUE(peer.Accept());
    EXPECT_TRUE(PumpUntil([&] { return log.Has("SessionConnected") && log.Has("DataSent"); }));
    log.Clear();
    return s;
  }

  // A thread running `fn`; the events it runs name it.
  QThread* Start(std::function<void()> fn) {
    workers_.emplace_back(QThread::create(std::move(fn)));
    workers_.back()->start();
    return workers_.back().get();
  }
  // Keeps the owner's event loop running until the thread has ended.
  bool Finish(QThread* worker) {
    return PumpUntil([&] { return worker->isFinished(); }, 20000);
  }

  // The events that ran on one thread, as "Name(arg)".
  std::vector<std::string> On(QThread* thread) const {
    std::vector<std::string> out;
    for (const Event& e : log.Events())
      if (e.thread == thread) out.push_back(e.name + "(" + std::to_string(e.arg) + ")");
    return out;
  }

  int wake = -1;
  EventLog log;

 private:
  std::vector<std::unique_ptr<QThread>> workers_;
};

// Data and then the peer's close while lent: all of it on the borrower, in
// the order the socket promises (the data first, the close once).
TEST_F(AsyncSocketLoanTest, TheBorrowerRunsTheNotificationsInTheirOrder) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  std::promise<bool> lent;
  std::promise<void> sent;
  QThread* worker = Start([&] {
    lent.set_value(s->BorrowNotifications(wake));
    sent.get_future().wait();
    for (int i = 0; i < 100 && s->State() != wsClosed; ++i) s->WaitForNotifications(10000);
    s->ReturnNotifications();
  });
  ASSERT_TRUE(lent.get_future().get());
  peer.Write("hello");
  peer.CloseGracefully();
  sent.set_value();
  ASSERT_TRUE(Finish(worker));
  QCoreApplication::processEvents();

  EXPECT_EQ(log.Received(), "hello");
  const std::vector<std::string> owner = On(QThread::currentThread());
  EXPECT_TRUE(owner.empty()) << testing::PrintToString(owner);
  std::vector<std::string> borrowed = On(worker);
  ASSERT_GE(borrowed.size(), 3u);
  EXPECT_EQ(borrowed.front(), "DataAvailable(0)");
  borrowed.erase(std::remove(borrowed.begin(), borrowed.end(), "DataAvailable(0)"), borrowed.end());
  EXPECT_EQ(borrowed, (std::vector<std::string>{"SessionClosed(0)", "ChangeState(8)"}));
}

// A send and a delayed close from the owner while lent wait for the
// borrower; returned unrun, they run on the owner, in the order they came.
TEST_F(AsyncSocketLoanTest, WhatTheLoanLeavesRunsOnTheOwnerInOrder) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  std::promise<bool> lent;
  std::promise<void> posted;
  QThread* worker = Start([&] {
    lent.set_value(s->BorrowNotifications(wake));
    posted.get_future().wait();
    s->ReturnNotifications();
  });
  ASSERT_TRUE(lent.get_future().get());
  EXPECT_EQ(s->SendStr(QByteArray("ping")), 4);
  s->CloseDelayed();
  QCoreApplication::processEvents();
  EXPECT_TRUE(log.Events().empty());  // lent: the owner's loop runs none
  std::uint64_t woken = 0;
  EXPECT_EQ(::read(wake, &woken, sizeof woken), 8);  // the borrower was told
  posted.set_value();
  ASSERT_TRUE(Finish(worker));
  ASSERT_TRUE(PumpUntil([&] { return s->State() == wsClosed; }));
  EXPECT_EQ(On(QThread::currentThread()),
            (std::vector<std::string>{"DataSent(0)", "ChangeState(8)", "SessionClosed(0)"}));
  EXPECT_EQ(peer.Read(4), "ping");
}

// The owner is inside a message when the loan begins: the borrower runs
// nothing until it has left it, and is woken then.
TEST_F(AsyncSocketLoanTest, OneThreadRunsAMessageAtATime) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  std::promise<bool> lent;
  std::promise<int> heldBack;
  QThread* worker = nullptr;
  s->OnDataSent = [&](QObject*, quint16 e) {
    log.Add("DataSent", e);
    worker = Start([&] {
      lent.set_value(s->BorrowNotifications(wake));
      heldBack.set_value(s->WaitForNotifications(0));
      while (log.Received().empty()) s->WaitForNotifications(10000);
      s->ReturnNotifications();
    });
    EXPECT_TRUE(lent.get_future().get());
    peer.Write("abc");
    EXPECT_EQ(heldBack.get_future().get(), 0);
  };
  s->SendStr(QByteArray("x"));
  ASSERT_TRUE(PumpUntil([&] { return worker != nullptr; }));
  ASSERT_TRUE(Finish(worker));
  EXPECT_EQ(On(QThread::currentThread()), std::vector<std::string>{"DataSent(0)"});
  EXPECT_EQ(On(worker), std::vector<std::string>{"DataAvailable(0)"});
  EXPECT_EQ(log.Received(), "abc");
}

// More than the handler takes at once: one offer a wait, so that the
// borrower comes back to its own business in between (the owner's loop
// offers it all in one notification).
TEST_F(AsyncSocketLoanTest, TheBorrowerIsOfferedTheDataOnceAWait) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  QByteArray got;
  int calls = 0;
  s->OnDataAvailable = [&](QObject*, quint16) {
    ++calls;
    char part[100];
    const int n = s->Receive(part, sizeof part);
    if (n > 0) got.append(part, n);
  };
  std::vector<int> perWait;
  std::promise<bool> lent;
  std::promise<void> sent;
  QThread* worker = Start([&] {
    lent.set_value(s->BorrowNotifications(wake));
    sent.get_future().wait();
    while (got.size() < 250 && perWait.size() < 10) {
      const int before = calls;
      s->WaitForNotifications(10000);
      perWait.push_back(calls - before);
    }
    s->ReturnNotifications();
  });
  ASSERT_TRUE(lent.get_future().get());
  peer.Write(std::string(250, 'b'));
  sent.set_value();
  ASSERT_TRUE(Finish(worker));
  EXPECT_EQ(got, QByteArray(250, 'b'));
  EXPECT_EQ(perWait, (std::vector<int>{1, 1, 1}));
}

// Lent to one thread at a time, never to the owner; a returned loan can be
// taken again.
TEST_F(AsyncSocketLoanTest, OneBorrowerAtATimeAndNeverTheOwner) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  EXPECT_FALSE(s->BorrowNotifications(wake));
  std::promise<bool> first;
  std::promise<void> tried;
  QThread* a = Start([&] {
    first.set_value(s->BorrowNotifications(wake));
    tried.get_future().wait();
    s->ReturnNotifications();
  });
  ASSERT_TRUE(first.get_future().get());
  bool second = true;
  QThread* b = Start([&] { second = s->BorrowNotifications(wake); });
  ASSERT_TRUE(Finish(b));
  EXPECT_FALSE(second);
  tried.set_value();
  ASSERT_TRUE(Finish(a));
  bool again = false;
  QThread* c = Start([&] {
    again = s->BorrowNotifications(wake);
    if (again) s->ReturnNotifications();
  });
  ASSERT_TRUE(Finish(c));
  EXPECT_TRUE(again);
}

}  // namespace
