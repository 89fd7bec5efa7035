#pragma once

#include <exception>
#include <string>

#include <QString>

// A failed update step; the message is shown to the operator unchanged.
class UpdateException final : public std::exception {
 public:
  explicit UpdateException(QString message)
      : m_message(std::move(message)), m_what(m_message.toStdString()) {}

  // For the failures that have no sentence of their own: "The update failed: " and a short reason
  // ("the download could not be written (No space left on device)").
  static UpdateException failed(const QString& reason) {
    return UpdateException(QStringLiteral("The update failed: %1.").arg(reason));
  }

  const QString& message() const { return m_message; }
  const char* what() const noexcept override { return m_what.c_str(); }

 private:
  QString m_message;
  std::string m_what;
};
