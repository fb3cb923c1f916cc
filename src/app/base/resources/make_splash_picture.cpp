// Draws the program's splash picture (480 x 320) and writes it as a JPEG to the file named
// by the first argument. Run at build time, so the picture is made from source.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Leaves its own font, pen and brush on the painter, so the caller sets pen and font again before
// drawing more text.
void DrawCodeLines(QPainter& painter) {
  // A routine listing with a breakpoint and the execution point, the debugger's own look.
  const char* lines[] = {"BEGIN",
                         "  DECLARE n INT;",
                         "  SET n = n + 1;",
                         "  IF n > 3 THEN",
                         "    LEAVE loop;",
                         "  END IF;",
                         "END"};
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setPixelSize(13);
  painter.setFont(mono);
  const int left = 280, top = 178, step = 18;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 28));
  // The panel spans x 246 to 450 and y 154 to 298, inside the 480 x 320 picture. Its height
  // follows the seven lines: 18 * 7 + 18 = 144.
  painter.drawRoundedRect(QRectF(left - 34, top - 24, 204, step * 7 + 18), 8, 8);
  for (int i = 0; i < 7; ++i) {
    // The text's baseline, from 178 for the first line to 286 for the last; the shapes below are
    // placed relative to it.
    const int y = top + i * step;
    if (i == 2) {
      painter.setBrush(QColor(255, 214, 90, 60));
      // Drawn before the text so the band lies under it: with y = 214 it covers 201 to 219.
      painter.drawRect(QRectF(left - 4, y - 13, 166, step));
      painter.setBrush(QColor(255, 214, 90));
      QPainterPath arrow;
      arrow.moveTo(left - 26, y - 9);
      arrow.lineTo(left - 14, y - 3);
      arrow.lineTo(left - 26, y + 3);
      arrow.closeSubpath();
      painter.drawPath(arrow);
    }
    if (i == 4) {
      painter.setBrush(QColor(220, 50, 47));
      // Centred at (260, 246), left of the text and in the same margin as the arrow.
      painter.drawEllipse(QPointF(left - 20, y - 4), 6, 6);
    }
    painter.setPen(QColor(225, 235, 245));
    painter.drawText(left, y, QString::fromLatin1(lines[i]));
    // Off again, or the next line's shapes would get an outline.
    painter.setPen(Qt::NoPen);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_splash_picture OUTPUT.jpg\n");
    return 2;
  }
  // Fonts and text drawing need the application object, so it is made before them.
  QGuiApplication app(argc, argv);
  QImage picture(480, 320, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient sky(0, 0, 480, 320);
  sky.setColorAt(0, QColor(16, 42, 67));
  sky.setColorAt(1, QColor(22, 96, 120));
  // Covers the whole image, whose pixels start out uninitialised.
  painter.fillRect(picture.rect(), sky);

  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(54);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(Qt::white);
  painter.drawText(QPoint(28, 84), QStringLiteral("Quelmo"));

  QFont subtitle(QStringLiteral("DejaVu Sans"));
  subtitle.setPixelSize(16);
  painter.setFont(subtitle);
  painter.setPen(QColor(190, 215, 235));
  painter.drawText(QPoint(30, 112), QStringLiteral("a MySQL Stored Routine Debugger"));

  DrawCodeLines(painter);

  painter.setPen(QColor(190, 215, 235));
  painter.setFont(subtitle);
  painter.drawText(QRect(30, 160, 200, 120), Qt::AlignLeft | Qt::TextWordWrap,
                   QStringLiteral("Step through procedures, functions and triggers "
                                  "statement by statement."));
  // Finishes painting before the image is saved.
  painter.end();

  // A failed write ends with 1 and wrong arguments with 2, so a build step can notice either.
  if (!picture.save(QString::fromLocal8Bit(argv[1]), "JPG", 90)) {
    std::fprintf(stderr, "make_splash_picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
