#pragma once

#include <QWidget>

class IconView;

// One answer of the gateway's admin API in a card: the request line as a title that folds the
// body away and back (open at start), and the body exactly as received, or "(no body: gateway
// unreachable)" when there is none.
class RawJson final : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kNoBody = "(no body: gateway unreachable)";

  RawJson(const QString& label, const QString& body, QWidget* parent = nullptr);

  bool isOpen() const { return m_open; }
  void setOpen(bool open);

 private:
  bool m_open = true;
  QWidget* m_body;
  IconView* m_chevron;
};
