#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

class ByteBudget;
class QNetworkAccessManager;

// One streamed GET with the platform's default trust and four time limits. The body is handed
// over chunk by chunk as it arrives; the caller words the failures. Given a budget, it hands on no
// more than the budget's room and stops reading while there is none, so a receiver slower than the
// network holds the transfer back instead of piling the body up in memory.
class HttpFetch final : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds headers;
    std::chrono::milliseconds betweenChunks;
    // From the start to the last byte: a peer that drips keeps every other limit satisfied.
    std::chrono::milliseconds overall;
  };

  enum class Outcome { Complete, Stopped, TimedOut, Unreachable, Untrusted, BadStatus, Failed };

  struct Result {
    Outcome outcome = Outcome::Failed;
    int status = 0;
    QString message;  // the stop reason, or the network layer's own text
  };

  // Returns a stop reason to end the transfer at this chunk, or none to go on.
  using ChunkHandler = std::function<std::optional<QString>(const QByteArray&)>;

  // Every argument is taken by reference: callers keep them alive across the transfer. The chunk
  // handler takes what it holds from the budget; whoever it hands the bytes to gives them back.
  static QCoro::Task<Result> get(QNetworkAccessManager& network, const QUrl& url, const Limits& limits,
                                 const ChunkHandler& onChunk, ByteBudget* budget = nullptr);

  // The sentence for an answer other than 200 from the update "store" or "server". Redirects are
  // never followed: the signed address is the only one.
  static QString answered(const QString& who, int status);
  // The network layer's reason, whole: never a sentence that stops after its colon.
  static QString reasonOf(const QString& errorString);

  ~HttpFetch() override;

 signals:
  void settled();

 private:
  HttpFetch(Limits limits, ChunkHandler onChunk, ByteBudget* budget);

  void start(QNetworkAccessManager& network, const QUrl& url);
  void arm(std::chrono::milliseconds limit);
  bool statusIsOk();
  void deliver();
  void onFinished();
  void settle(Outcome outcome, QString message);

  Limits m_limits;
  ChunkHandler m_onChunk;
  QPointer<ByteBudget> m_budget;
  // The reply has ended without an error; what it still buffers waits for the budget's room.
  bool m_replyDone = false;
  QPointer<QNetworkReply> m_reply;
  QTimer m_timer;
  QTimer m_deadline;
  std::optional<Result> m_result;
};
