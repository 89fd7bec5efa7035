/*
 * One thread drains the queue; Next returns false only once Shutdown was called and nothing is
 * left.
 */
#include "grpc/completion_thread.h"

CompletionThread::CompletionThread()
    : m_thread([this] {
        void* tag = nullptr;
        bool ok = false;
        while (m_queue.Next(&tag, &ok)) static_cast<Tag*>(tag)->proceed(ok);
      }) {}

CompletionThread::~CompletionThread() {
  m_queue.Shutdown();
  m_thread.join();
}
