#pragma once
// A segmented control: a row of exclusive segments. segmentPushed is sent only when the person
// picks a segment; setSelectedSegmentIndex() from code sends nothing. Accessible as a group of
// radio-like buttons with the selected one checked.
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QPushButton;

namespace bedwise::platform {

class SegmentedControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList segments READ segments WRITE setSegments)
  Q_PROPERTY(int selectedSegmentIndex READ selectedSegmentIndex WRITE setSelectedSegmentIndex)

 public:
  static constexpr int kNoSegment = -1;
  explicit SegmentedControl(QWidget* parent = nullptr);

  QStringList segments() const;
  void setSegments(const QStringList& titles);
  int selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(int index);      // kNoSegment clears the selection
  QPushButton* segmentButton(int index) const;  // for tests; nullptr when out of range
  int numberOfSegments() const { return static_cast<int>(buttons_.size()); }
  void setSegmentTitle(int index, const QString& title);  // out of range is ignored

 signals:
  void segmentPushed(int index);

 private:
  QButtonGroup* group_;
  QList<QPushButton*> buttons_;
  int selected_ = kNoSegment;
};

}  // namespace bedwise::platform
