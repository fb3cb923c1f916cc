// The column drop-down: each item split into columns by its text handler, a header row inside
// the first item only, and a list one row taller for it.
#include "app/dialogs/kx_column_combo_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTest>

namespace quelmo {
namespace {

// The character-set list of the kind the product's hidden sheets use: NAME=VERSION items, the
// version shown in the list only.
void MakeCharacterSetList(TkxRzColumnComboBox& box) {
  box.addItems({"utf8mb4=5.5.3", "latin1=4.1", "ascii=4.1"});
  TkxComboBoxColumn name;
  name.Width = 90;
  name.HeaderCaption = "Name";
  TkxComboBoxColumn since = name;
  since.HeaderCaption = "Since";
  since.VisibleInEdit = false;
  box.Columns = {name, since};
  box.HeaderColor = QColor(200, 0, 0);
  box.OnGetItemText = [](int, QString& text, int column) {
    text = text.section('=', column, column);
  };
}

QImage PaintItem(TkxRzColumnComboBox& box, int row) {
  QStyleOptionViewItem option;
  option.initFrom(box.view());
  const QModelIndex index = box.model()->index(row, 0);
  const QSize size = box.itemDelegate()->sizeHint(option, index);
  option.rect = QRect(QPoint(0, 0), size);
  option.state &= ~QStyle::State_Selected;
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  box.itemDelegate()->paint(&painter, option, index);
  return image;
}

TEST(ColumnComboBoxTest, TheHeaderIsDrawnAboveTheFirstItemOnlyAndTheListGrowsByOneRow) {
  TkxRzColumnComboBox box;
  MakeCharacterSetList(box);
  box.resize(200, box.sizeHint().height());
  EXPECT_EQ(box.ColumnText(0, 0), "utf8mb4");
  EXPECT_EQ(box.ColumnText(1, 1), "4.1");

  const int row = box.ItemHeight();
  const int without = box.DropDownHeight();
  EXPECT_EQ(without, 3 * row + 2);
  EXPECT_EQ(PaintItem(box, 0).height(), row);
  box.SetShowHeader(true);
  EXPECT_EQ(box.DropDownHeight(), without + row);

  const QImage first = PaintItem(box, 0);
  const QImage second = PaintItem(box, 1);
  EXPECT_EQ(first.height(), 2 * row);
  EXPECT_EQ(second.height(), row);
  const QRgb header = QColor(200, 0, 0).rgb();
  EXPECT_EQ(first.pixel(first.width() - 2, 1), header);
  EXPECT_NE(first.pixel(first.width() - 2, row + 2), header) << "the item row below the header";
  for (int y = 0; y < second.height(); ++y)
    ASSERT_NE(second.pixel(second.width() - 2, y), header) << "row 1, y " << y;

  // The open list has room for every row and the header.
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  box.showPopup();
  EXPECT_EQ(box.view()->parentWidget()->height(), box.DropDownHeight());
  box.hidePopup();
}

TEST(ColumnComboBoxTest, TheListShowsAtMostTheVisibleRowsAndAtLeastOne) {
  TkxRzColumnComboBox box;
  box.setMaxVisibleItems(4);
  const int row = box.ItemHeight();
  struct {
    int items;
    bool header;
    int rows;
  } cases[] = {{0, false, 1}, {0, true, 2}, {3, false, 3}, {10, false, 4}, {10, true, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items, header " << c.header);
    box.clear();
    for (int i = 0; i < c.items; ++i) box.addItem(QString::number(i));
    box.SetShowHeader(c.header);
    EXPECT_EQ(box.DropDownHeight(), c.rows * row + 2);
  }
}

}  // namespace
}  // namespace quelmo
