/*
 * Paints the gutter pictures in code, each on a fresh transparent canvas of the same size, and
 * returns them in a list whose order is what gives each picture its meaning.
 */
#include "app/base/gutter_images.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>

namespace quelmo {

namespace {

// A new QImage has undefined pixels, so the fill is needed before anything is painted.
QImage Blank() {
  QImage image(kGutterImageWidth, kGutterImageHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// A small tag with the bookmark's digit.
QImage Bookmark(int number) {
  QImage image = Blank();
  QPainter painter(&image);
  painter.setPen(QColor(0x30, 0x50, 0x90));
  painter.setBrush(QColor(0x90, 0xB8, 0xF0));
  // The one-pixel outline adds a pixel to each side length: 11 by 11 here covers 12 columns and
  // rows 1 to 12, the same area the digit is centred in.
  painter.drawRect(0, 1, kGutterImageWidth - 1, kGutterImageHeight - 3);
  QFont font = painter.font();
  font.setPixelSize(10);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, 1, kGutterImageWidth, kGutterImageHeight - 2), Qt::AlignCenter,
                   QString::number(number));
  return image;
}

QImage Dot(const QColor& fill, qreal diameter) {
  QImage image = Blank();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(fill.darker(150));
  painter.setBrush(fill);
  // Centres the circle: diameter 10 starts at (1, 2), diameter 4 at (4, 5).
  const qreal x = (kGutterImageWidth - diameter) / 2;
  const qreal y = (kGutterImageHeight - diameter) / 2;
  painter.drawEllipse(QRectF(x, y, diameter, diameter));
  return image;
}

QImage Arrow() {
  QImage image = Blank();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(0x20, 0x60, 0x20));
  painter.setBrush(QColor(0x40, 0xC0, 0x40));
  // Symmetric about y = 7, half the image height, with the tip at x = 11.
  const QPolygonF arrow{{1, 4.5}, {5.5, 4.5}, {5.5, 1}, {11, 7}, {5.5, 13}, {5.5, 9.5}, {1, 9.5}};
  painter.drawPolygon(arrow);
  return image;
}

}  // namespace

QList<QImage> MakeGutterImages() {
  QList<QImage> images;
  for (int number = 0; number < 10; ++number) images << Bookmark(number);
  // The order must match TGutterImageIndex: the arrow is 10, and the blank fills 11 so that the
  // large dots land on 12 and 13 and the small one on 14.
  images << Arrow() << Blank() << Dot(QColor(200, 30, 30), 10) << Dot(QColor(160, 160, 160), 10)
         << Dot(QColor(0x30, 0x60, 0xC0), 4);
  return images;
}

}  // namespace quelmo
