#pragma once

#include <functional>

#include <QWidget>

class SecondaryButton;
class StyledLabel;

// The last item of the devices list: "Load more" (key "devices-more"), which reads "Loading…" and
// is disabled while a page is on its way, or the number of devices listed (key "devices-count").
class DevicesFooter final : public QWidget {
  Q_OBJECT

 public:
  explicit DevicesFooter(std::function<void()> loadMore, QWidget* parent = nullptr);

  void setState(bool hasMore, bool loading, const QString& text);

 private:
  std::function<void()> m_loadMore;
  SecondaryButton* m_more;
  StyledLabel* m_count;
};
