// Icons as rows of shapes on a 16x16 grid, painted by an icon engine so they are sharp at 1x and 2x.
#include "icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <span>

#include "commands.h"

namespace wtev {

namespace {

enum shape_kind { RECT, ELLIPSE, POLYGON, LINE, ARC };

// Coordinates on the 16x16 grid. RECT/ELLIPSE: x, y, w, h. POLYGON: up to six
// points. LINE: two points. ARC: x, y, w, h, start and span in degrees.
struct shape {
    shape_kind kind;
    // Zero can stand for none because every colour in the tables has full alpha, which makes even
    // opaque black nonzero.
    QRgb fill;  // 0 for none
    QRgb pen;   // 0 for none
    // In grid units, so it scales with the icon. An outline of width 1 at coordinate 1.5 covers 1
    // to 2, exactly one pixel at 16x16, which is why most outlines lie on halves.
    float width;
    // Read for POLYGON only; the other kinds leave it 0. It must not exceed 6, as each point takes
    // two of the twelve values in c.
    int count;  // points of a polygon
    float c[12];
};

// Colours are written as alpha, red, green, blue. Leaving out the ff in front would make a colour
// fully transparent.
constexpr QRgb kInk = 0xff202020;
constexpr QRgb kPaper = 0xffffffff;
constexpr QRgb kBlue = 0xff2d5fb4;
constexpr QRgb kYellow = 0xffe8b730;
constexpr QRgb kLightYellow = 0xfff6d76a;
constexpr QRgb kGreen = 0xff2f8f3a;
constexpr QRgb kGray = 0xff8a8a8a;
constexpr QRgb kRed = 0xffc03030;
constexpr QRgb kBrown = 0xff9a6a3a;

// clang-format off
constexpr shape kNew[] = {
    {POLYGON, kPaper, kInk, 1, 5, {3.5, 1.5, 9.5, 1.5, 12.5, 4.5, 12.5, 14.5, 3.5, 14.5}},
    {POLYGON, 0, kInk, 1, 3, {9.5, 1.5, 9.5, 4.5, 12.5, 4.5}},
};
// clang-format on
constexpr shape kOpen[] = {
    {POLYGON, kYellow, kInk, 1, 6, {1.5, 3.5, 5.5, 3.5, 6.5, 4.5, 12.5, 4.5, 12.5, 13.5, 1.5, 13.5}},
    {POLYGON, kLightYellow, kInk, 1, 4, {3.5, 7.5, 15.5, 7.5, 13.5, 13.5, 1.5, 13.5}},
};
// clang-format off
constexpr shape kReload[] = {
    {ARC, 0, kGreen, 2, 0, {3, 3, 10, 10, 60, 270}},
    {POLYGON, kGreen, 0, 0, 3, {9.5, 0.5, 14.5, 4.0, 9.0, 6.5}},
};
// clang-format on
constexpr shape kSave[] = {
    {RECT, kBlue, kInk, 1, 0, {1.5, 1.5, 13, 13}},
    {RECT, kPaper, 0, 0, 0, {4, 2, 8, 5}},
    {RECT, kGray, 0, 0, 0, {5, 10, 6, 4}},
    {RECT, kInk, 0, 0, 0, {9, 11, 1, 2}},
};
// clang-format off
constexpr shape kCut[] = {
    {LINE, 0, kGray, 1.5, 0, {5.5, 10.5, 11, 1.5}},
    {LINE, 0, kGray, 1.5, 0, {10.5, 10.5, 5, 1.5}},
    {ELLIPSE, kPaper, kRed, 1.5, 0, {2.5, 10, 4, 4}},
    {ELLIPSE, kPaper, kRed, 1.5, 0, {9.5, 10, 4, 4}},
};
// clang-format on
constexpr shape kCopy[] = {
    {RECT, kPaper, kInk, 1, 0, {1.5, 1.5, 8, 10}}, {LINE, 0, kGray, 1, 0, {3.5, 4.5, 7.5, 4.5}},
    {RECT, kPaper, kInk, 1, 0, {6.5, 4.5, 8, 10}}, {LINE, 0, kGray, 1, 0, {8.5, 7.5, 12.5, 7.5}},
    {LINE, 0, kGray, 1, 0, {8.5, 9.5, 12.5, 9.5}}, {LINE, 0, kGray, 1, 0, {8.5, 11.5, 12.5, 11.5}},
};
// clang-format off
constexpr shape kPaste[] = {
    {RECT, kBrown, kInk, 1, 0, {1.5, 2.5, 10, 12}},
    {RECT, kGray, kInk, 1, 0, {4.5, 1.5, 4, 2}},
    {RECT, kPaper, kInk, 1, 0, {6.5, 6.5, 8, 8}},
    {LINE, 0, kGray, 1, 0, {8.5, 9.5, 12.5, 9.5}},
    {LINE, 0, kGray, 1, 0, {8.5, 11.5, 12.5, 11.5}},
};
// clang-format on
constexpr shape kUndo[] = {
    {ARC, 0, kBlue, 2, 0, {3, 4, 10, 9, 180, -250}},
    {POLYGON, kBlue, 0, 0, 3, {0.5, 8.5, 6.5, 8.5, 3.5, 12.5}},
};
// clang-format off
constexpr shape kFind[] = {
    {LINE, 0, kBrown, 3, 0, {9.5, 9.5, 14, 14}},
    {ELLIPSE, 0xffd8ecff, kInk, 1.5, 0, {2, 2, 9, 9}},
};
// clang-format on
constexpr shape kFindNext[] = {
    {LINE, 0, kBrown, 3, 0, {7.5, 7.5, 11, 11}},
    {ELLIPSE, 0xffd8ecff, kInk, 1.5, 0, {1, 1, 8, 8}},
    {POLYGON, kGreen, 0, 0, 3, {10, 10, 16, 13, 10, 16}},
};
// clang-format off
constexpr shape kPrint[] = {
    {RECT, kPaper, kInk, 1, 0, {4.5, 1.5, 7, 5}},
    {RECT, kGray, kInk, 1, 0, {1.5, 6.5, 13, 6}},
    {RECT, kPaper, kInk, 1, 0, {4.5, 10.5, 7, 4}},
    {RECT, kGreen, 0, 0, 0, {11, 8, 2, 1}},
};
// clang-format on
// A chip with its pins: the program.
// clang-format off
constexpr shape kFrame[] = {
    {LINE, 0, kGray, 1, 0, {1, 5.5, 15, 5.5}},
    {LINE, 0, kGray, 1, 0, {1, 8.5, 15, 8.5}},
    {LINE, 0, kGray, 1, 0, {1, 11.5, 15, 11.5}},
    {RECT, kInk, kInk, 1, 0, {3.5, 2.5, 9, 12}},
    {ELLIPSE, kGray, 0, 0, 0, {4.5, 3.5, 2, 2}},
    {LINE, 0, kYellow, 1.5, 0, {6, 8, 10, 8}},
    {LINE, 0, kYellow, 1.5, 0, {8, 8, 8, 12.5}},
};
// clang-format on
// A page of source lines: a document window.
// clang-format off
constexpr shape kChild[] = {
    {RECT, kPaper, kInk, 1, 0, {2.5, 1.5, 11, 13}},
    {LINE, 0, kBlue, 1, 0, {4.5, 4.5, 8.5, 4.5}},
    {LINE, 0, kInk, 1, 0, {6.5, 6.5, 11.5, 6.5}},
    {LINE, 0, kInk, 1, 0, {6.5, 8.5, 10.5, 8.5}},
    {LINE, 0, kBlue, 1, 0, {4.5, 10.5, 8.5, 10.5}},
    {LINE, 0, kInk, 1, 0, {6.5, 12.5, 11.5, 12.5}},
};
// clang-format on

struct icon_row {
    int id;
    // Refers to one of the constant tables above without owning it. Those live as long as the
    // program, so spans of them can be copied freely.
    std::span<const shape> shapes;
};

// clang-format off
constexpr icon_row kIcons[] = {
    {CM_FILENEW, kNew},       {CM_FILEOPEN, kOpen},         {CM_RELOAD, kReload},  {CM_FILESAVE, kSave},
    {CM_EDITCUT, kCut},       {CM_EDITCOPY, kCopy},         {CM_EDITPASTE, kPaste}, {CM_EDITUNDO, kUndo},
    {CM_EDITFIND, kFind},     {CM_EDITFINDNEXT, kFindNext}, {CM_FILEPRINT, kPrint}, {IDI_FRAME, kFrame},
    {IDI_CHILD, kChild},
};
// clang-format on

QColor shown(QRgb rgb, QIcon::Mode mode) {
    QColor c = QColor::fromRgba(rgb);
    if (mode != QIcon::Disabled) return c;
    // Disabled icons become translucent grey with less contrast. Halving and adding 110 maps 0 to
    // 255 onto 110 to 237: kInk, with grey value 32, gives 126, and white gives 237.
    int g = qGray(rgb) / 2 + 110;
    return QColor(g, g, g, 160);
}

// Draws from the table each time it is asked, at the size asked for, so no bitmap is ever
// enlarged.
class shape_icon_engine : public QIconEngine {
public:
    explicit shape_icon_engine(std::span<const shape> shapes) : shapes_(shapes) {}
    // The caller owns the new engine. Both engines refer to the same table, so a copy costs very
    // little.
    QIconEngine* clone() const override { return new shape_icon_engine(shapes_); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The painter belongs to the caller, so the hint, transform, pen and brush set below must
        // be undone by restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Translation comes before scaling because the corner is in the painter's original units;
        // the other way round the offset would be scaled too. In a 32x32 rectangle the factor is
        // 2, so grid coordinate 3.5 lands 7 units from the corner.
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        // Table order is drawing order and later shapes cover earlier ones, as the front page of
        // kCopy covers part of the back page.
        for (const shape& s : shapes_) {
            painter->setPen(s.pen ? QPen(shown(s.pen, mode), s.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                                  : QPen(Qt::NoPen));
            // Pen and brush are set for every shape, even to none, because the painter would
            // otherwise keep those of the previous shape.
            painter->setBrush(s.fill ? QBrush(shown(s.fill, mode)) : QBrush(Qt::NoBrush));
            // Meaningful for RECT, ELLIPSE and ARC only; for the other kinds the third and fourth
            // values are a point, and the box goes unused.
            const QRectF box(s.c[0], s.c[1], s.c[2], s.c[3]);
            switch (s.kind) {
                case RECT:
                    painter->drawRect(box);
                    break;
                case ELLIPSE:
                    painter->drawEllipse(box);
                    break;
                case LINE:
                    painter->drawLine(QPointF(s.c[0], s.c[1]), QPointF(s.c[2], s.c[3]));
                    break;
                case ARC:
                    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three
                    // o'clock. The 60 and 270 of kReload become 960 and 4320; the negative span of
                    // kUndo, -250, becomes -4000 and runs clockwise.
                    painter->drawArc(box, static_cast<int>(s.c[4] * 16), static_cast<int>(s.c[5] * 16));
                    break;
                case POLYGON: {
                    QPolygonF polygon;
                    // Point i takes values 2i and 2i + 1. drawPolygon() joins the last point to
                    // the first, so tables do not repeat the starting point.
                    for (int i = 0; i < s.count; ++i) polygon << QPointF(s.c[2 * i], s.c[2 * i + 1]);
                    painter->drawPolygon(polygon);
                    break;
                }
            }
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // A new pixmap has undefined contents; without this the area around the shapes would show
        // garbage.
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    std::span<const shape> shapes_;
};

}  // namespace

QIcon program_icon(int id) {
    // The QIcon takes ownership of the engine created for the matching row. Each call makes a new
    // engine, so callers share nothing but the tables.
    for (const icon_row& row : kIcons)
        if (row.id == id) return QIcon(new shape_icon_engine(row.shapes));
    return {};
}

}  // namespace wtev
