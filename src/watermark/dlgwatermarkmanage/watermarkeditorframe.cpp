/*
 * Draws a mark over a background and converts between the record's frame pixels and canvas pixels
 * in both directions. Inwards, onSetMaterialInfo stores the record and image, and a timer then
 * runs onCalculationRect, which turns margins and size into m_rcItem. Outwards, the mouse handlers
 * pass a drag to doMouseDragOperate, and updateMaterialRect writes the new margins and size into
 * the record. Both directions use getBackgroundScale, so the background has to be set before the
 * mark is placed. The record is held by plain pointer and must outlive its use here.
 */
#include "watermark/dlgwatermarkmanage/watermarkeditorframe.h"

#include "framework/ovresourcemgr.h"
#include "logging/ovlog.h"
#include "watermark/watermarkdata.h"
#include "watermark/watermarkdatamanage.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {
constexpr int kHitTolerance = 3;     // pixels around an edge that still grab it
constexpr int kPreviewBorder = 15;   // empty border around a read-only preview
constexpr int kOkGap = 9;            // between the mark and its OK button
constexpr qint64 kMostFramePixels = 3840LL * 2160; // recordings are capped there
} // namespace

WatermarkEditorFrame::WatermarkEditorFrame(QWidget* parent)
    : QFrame(parent)
{
    // Move events then arrive with no button held, which the hover outline and cursor need.
    setMouseTracking(true);
}

// One way only: nothing in this class clears the flag again. It also makes onCalculationRect
// ignore the record's margins.
void WatermarkEditorFrame::disEnableRectItem()
{
    m_bReadOnly = true;
    setMouseTracking(false);
}

// The OK button is painted rather than a child widget; mousePressEvent tests clicks against
// m_rcOK, which paintEvent fills in.
void WatermarkEditorFrame::setDrawBtnOk(bool draw)
{
    m_bDrawOK = draw;
    update();
}

void WatermarkEditorFrame::setBackGroundImg(const QString& path, const QRect& rect)
{
    if (path.isEmpty())
        return;
    const QImage picture(path);
    // The size before scaling, which getBackgroundScale needs to find out how far the shown
    // picture was shrunk.
    m_szBackGround = picture.size();
    // Only the widths are compared, so a picture of equal width keeps its own height. Otherwise it
    // is fitted to the rect exactly, without regard to its aspect.
    if (!picture.isNull() && picture.width() != rect.width())
        m_imgBackGround = picture.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else
        m_imgBackGround = picture;
    if (!m_imgBackGround.isNull()) {
        const double zoom = OvResourceMgr::getZoomDPI();
        // The canvas is never smaller than 350 x 250 times the zoom, so at zoom 1.5 a small
        // capture sits centred in at least 525 x 375.
        setFixedSize(qMax(m_imgBackGround.width(), int(350 * zoom)), qMax(m_imgBackGround.height(), int(250 * zoom)));
    }
    // An invalid rect makes the next paintEvent centre the new background; the old place may not
    // fit it.
    m_rcBackGround = QRect();
    // The file goes even when it could not be read, so the path must name one the caller can
    // spare.
    QFile::remove(path);
}

void WatermarkEditorFrame::onSetMaterialInfo(const QString& path, WaterMarkData* record)
{
    m_bEdited = false;
    m_pRecord = record;
    // An empty path clears the mark but keeps the record; the image overload is not reached and no
    // size is reported.
    if (path.isEmpty()) {
        m_imgEdit = QImage();
        m_imgOrg = QImage();
        update();
        return;
    }
    const QImage image(path);
    if (image.isNull())
        return;
    onSetMaterialInfo(image, record);
}

void WatermarkEditorFrame::onSetMaterialInfo(const QImage& image, WaterMarkData* record)
{
    m_bEdited = false;
    m_pRecord = record;
    // Both start equal. setItemThumbDraw later replaces only m_imgEdit, so m_imgOrg remains the
    // picture without effects.
    m_imgEdit = image;
    m_imgOrg = image;
    // A negative side means that no size has been chosen, and the image's own size is reported
    // instead. With no record the mark counts as a picture.
    if (record && record->m_ItemSize.width() >= 0 && record->m_ItemSize.height() >= 0)
        emit itemSizeLoaded(record->m_bPic, record->m_ItemSize.width(), record->m_ItemSize.height());
    else
        emit itemSizeLoaded(record ? record->m_bPic : true, image.width(), image.height());
    // Runs from the event loop after the caller has returned, so a canvas resized in the meantime
    // is placed by its new size. The call is dropped if this frame is destroyed first.
    QTimer::singleShot(1, this, &WatermarkEditorFrame::onCalculationRect);
}

void WatermarkEditorFrame::setItemThumbDraw(const QImage& image)
{
    m_bEdited = true;
    m_imgEdit = image;
    // With a chosen size the rect stays and the new image is drawn stretched into it. Without one
    // the size follows the image, so the place is worked out again.
    if (m_pRecord && m_pRecord->m_ItemSize.width() >= 0 && m_pRecord->m_ItemSize.height() >= 0) {
        update();
        return;
    }
    emit itemSizeLoaded(m_pRecord ? m_pRecord->m_bPic : true, image.width(), image.height());
    QTimer::singleShot(1, this, &WatermarkEditorFrame::onCalculationRect);
    update();
}

// Two factors: a undoes the shrinking for display, b applies the recording cap. A 5120 x 2880
// capture shown 2560 wide gives a = 2 and b = 0.75, so one canvas pixel is 1.5 frame pixels: 2560
// x 1.5 = 3840.
double WatermarkEditorFrame::getBackgroundScale() const
{
    double a = 1.0;
    double b = 1.0;
    if (!m_imgBackGround.isNull() && m_szBackGround.width() != m_imgBackGround.width())
        a = double(m_szBackGround.width()) / m_imgBackGround.width();
    // The product is taken in 64 bits so that large sizes can't overflow an int. Passing the test
    // also means that neither side is zero in the division below.
    if (qint64(m_szBackGround.width()) * m_szBackGround.height() > kMostFramePixels)
        b = qMin(3840.0 / m_szBackGround.width(), 2160.0 / m_szBackGround.height());
    return a * b;
}

int WatermarkEditorFrame::calculationMargin(int value, bool toFrame) const
{
    // -1 marks an unset margin and must skip the division: -1 / 1.5 truncates to 0, which would
    // turn it into a real margin at the edge.
    if (value == -1)
        return -1;
    const double s = getBackgroundScale();
    return toFrame ? int(value * s) : int(value / s);
}

void WatermarkEditorFrame::computeBackgroundRect()
{
    // With no picture the whole canvas stands in as the background, so margins are counted from
    // its edges.
    if (m_imgBackGround.isNull()) {
        m_rcBackGround = rect();
        return;
    }
    // Centred by the difference of the sizes: halving each size apart put a background
    // as large as the canvas one pixel right and down, its last column and row cut off
    // and the mark shown one pixel away from the screen under the editor.
    const int w = m_imgBackGround.width();
    const int h = m_imgBackGround.height();
    const int left = (width() - w) / 2;
    const int top = (height() - h) / 2;
    // QRect corners are inclusive, hence the - 1: a background 300 wide in a canvas of 350 runs
    // from 25 to 324.
    m_rcBackGround = QRect(QPoint(left, top), QPoint(left + w - 1, top + h - 1));
}

void WatermarkEditorFrame::onCalculationRect()
{
    // Always first, since both branches place the mark relative to this rect and the canvas may
    // have changed size.
    computeBackgroundRect();
    if (m_bReadOnly) {
        const double zoom = OvResourceMgr::getZoomDPI();
        // 15 pixels on each side, times the zoom: a canvas 350 wide at zoom 1 leaves 320 for the
        // mark.
        const int w = int(width() - 30 * zoom);
        const int h = int(height() - 30 * zoom);
        QRect item(0, 0, w, h);
        item.moveCenter(m_rcBackGround.center());
        m_rcItem = item;
    } else if (m_pRecord) {
        // The conversion works on a copy because the record stays in frame pixels; scaling it in
        // place would shrink the margins again on each call.
        WaterMarkData copy = *m_pRecord;
        for (int& margin : copy.m_lstMargin)
            margin = calculationMargin(margin, false);
        if (copy.m_ItemSize.width() != -1)
            copy.m_ItemSize.setWidth(calculationMargin(copy.m_ItemSize.width(), false));
        if (copy.m_ItemSize.height() != -1)
            copy.m_ItemSize.setHeight(calculationMargin(copy.m_ItemSize.height(), false));
        const QList<int>& m = copy.m_lstMargin;
        // value() with a default returns -1 for a list shorter than four, where plain indexing
        // would go out of range. The order is top, right, bottom, left.
        Log("onEnableUICalculationRect", 1, "%d,%d,%d,%d", m.value(0, -1), m.value(1, -1), m.value(2, -1),
            m.value(3, -1));
        // Margins are distances from the background's edges: the mark is laid out in
        // a frame at the origin as large as the background, as a recording lays it out
        // in its frame, and then moved onto the background.
        const QRect frame(0, 0, m_rcBackGround.width(), m_rcBackGround.height());
        m_rcItem = WaterMarkDataManage::instance()
                       ->onCalculationRect(frame, m_imgEdit.size(), &copy)
                       .translated(m_rcBackGround.topLeft());
    }
    update();
}

// Also sets the cursor: a hand strictly inside, an arrow well outside. In the band around the
// edges it leaves the cursor alone, and the press and move handlers pick one with setDragCursor.
bool WatermarkEditorFrame::isOverItem(const QPoint& point)
{
    const QRect grown = m_rcItem.adjusted(-kHitTolerance, -kHitTolerance, kHitTolerance, kHitTolerance);
    if (m_rcItem.contains(point, true))
        setCursor(Qt::OpenHandCursor);
    else if (!grown.contains(point))
        setCursor(Qt::ArrowCursor);
    return grown.contains(point);
}

// Expects a point that has passed isOverItem, because a point near no edge counts as a move.
// Corners are tested before sides, since a point just inside a corner also matches a side. For a
// mark with its top left at (100, 50), the point (102, 51) gives DragTopLeft, while (102, 80),
// further down the same side, gives DragLeft.
int WatermarkEditorFrame::detectMouseDragMode(const QPoint& p) const
{
    const QRect& r = m_rcItem;
    const bool nearLeft = std::abs(p.x() - r.left()) <= kHitTolerance;
    const bool nearRight = std::abs(p.x() - r.right()) <= kHitTolerance;
    const bool nearTop = std::abs(p.y() - r.top()) <= kHitTolerance;
    const bool nearBottom = std::abs(p.y() - r.bottom()) <= kHitTolerance;
    const bool insideY = r.top() < p.y() && p.y() < r.bottom();
    const bool insideX = r.left() < p.x() && p.x() < r.right();
    if (nearLeft && nearTop)
        return DragTopLeft;
    if (nearLeft && nearBottom)
        return DragBottomLeft;
    if (nearRight && nearTop)
        return DragTopRight;
    if (nearRight && nearBottom)
        return DragBottomRight;
    if (nearLeft && insideY)
        return DragLeft;
    if (nearRight && insideY)
        return DragRight;
    if (insideX && nearTop)
        return DragTop;
    if (insideX && nearBottom)
        return DragBottom;
    return DragMove;
}

void WatermarkEditorFrame::setDragCursor(int mode)
{
    switch (mode) {
    case DragLeft:
    case DragRight:
        setCursor(Qt::SizeHorCursor);
        break;
    case DragTop:
    case DragBottom:
        setCursor(Qt::SizeVerCursor);
        break;
    // The two diagonal cursors slope in opposite ways, so corners are paired with the one across
    // from them.
    case DragTopLeft:
    case DragBottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case DragTopRight:
    case DragBottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case DragMove:
        setCursor(Qt::SizeAllCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

// Works from m_rcPress, the rect at the moment of pressing, and not from the last result, so
// rounding doesn't build up over a long drag.
void WatermarkEditorFrame::doMouseDragOperate(int mode, const QPoint& point)
{
    const QRect& bg = m_rcBackGround;
    // Resizing uses the pointer held within the background, so a dragged edge can't leave it. A
    // move uses the raw point and limits the rect instead.
    const int x = qBound(bg.left(), point.x(), bg.right());
    const int y = qBound(bg.top(), point.y(), bg.bottom());
    const int L0 = m_rcPress.left();
    const int T0 = m_rcPress.top();
    const int R0 = m_rcPress.right();
    const int B0 = m_rcPress.bottom();
    const int W0 = R0 - L0 + 1;
    const int H0 = B0 - T0 + 1;
    QRect r = m_rcPress;

    switch (mode) {
    case DragLeft:
        if (qMin(x, R0) == L0)
            return;
        // An edge stops at the opposite one, so the rect can't turn inside out; the other three
        // side drags do the same.
        r.setLeft(qMin(x, R0));
        break;
    case DragTop:
        if (qMin(y, B0) == T0)
            return;
        r.setTop(qMin(y, B0));
        break;
    case DragRight:
        if (qMax(x, L0) == R0)
            return;
        r.setRight(qMax(x, L0));
        break;
    case DragBottom:
        if (qMax(y, T0) == B0)
            return;
        r.setBottom(qMax(y, T0));
        break;
    case DragTopLeft:
    case DragTopRight:
    case DragBottomLeft:
    case DragBottomRight: {
        const bool leftSide = mode == DragTopLeft || mode == DragBottomLeft;
        const bool topSide = mode == DragTopLeft || mode == DragTopRight;
        const int cx = leftSide ? qMin(x, R0) : qMax(x, L0);
        const int cy = topSide ? qMin(y, B0) : qMax(y, T0);
        const int px = leftSide ? L0 : R0;
        const int py = topSide ? T0 : B0;
        if (cx == px && cy == py)
            return;
        const int newW = leftSide ? R0 - cx + 1 : cx - L0 + 1;
        const int newH = topSide ? B0 - cy + 1 : cy - T0 + 1;
        // A mark 200 x 100 at the origin, dragged by its bottom right corner to (299, 124), gives
        // sx = 1.5 and sy = 1.25. The smaller one wins: the right edge becomes 0 + 250 - 1 = 249,
        // and the mark is 250 x 125.
        const double sx = double(newW) / W0;
        const double sy = double(newH) / H0;
        // The opposite corner stays; the smaller factor keeps the aspect.
        if (leftSide)
            r.setLeft(cx);
        else
            r.setRight(cx);
        if (topSide)
            r.setTop(cy);
        else
            r.setBottom(cy);
        if (sx < sy) {
            if (topSide)
                r.setTop(B0 + 1 - int(sx * H0));
            else
                r.setBottom(T0 + int(sx * H0) - 1);
        } else if (sy < sx) {
            if (leftSide)
                r.setLeft(R0 + 1 - int(sy * W0));
            else
                r.setRight(L0 + int(sy * W0) - 1);
        }
        break;
    }
    case DragMove: {
        const int dx = int(point.x() - m_ptPress.x());
        const int dy = int(point.y() - m_ptPress.y());
        if (dx == 0 && dy == 0)
            return;
        int left = L0 + dx;
        // The far edge is limited first and the near edge last, so a mark larger than the
        // background ends up at its left and top.
        if (R0 + dx + 1 > bg.right())
            left = L0 + (bg.right() - R0 - 1);
        left = qMax(left, bg.left());
        int top = T0 + dy;
        if (B0 + dy + 1 > bg.bottom())
            top = T0 + (bg.bottom() - B0 - 1);
        top = qMax(top, bg.top());
        // Compared with the current rect, so that pushing on against an edge doesn't rewrite the
        // record each time.
        if (left == m_rcItem.left() && top == m_rcItem.top())
            return;
        r.moveTo(left, top);
        break;
    }
    default:
        return;
    }
    updateMaterialRect(r, mode);
}

void WatermarkEditorFrame::updateMaterialRect(const QRect& rect, int)
{
    const double zoom = OvResourceMgr::getZoomDPI();
    // Anything narrower or lower than 2 pixels times the zoom is refused, and the mark keeps its
    // last accepted rect.
    if (rect.width() < 2 * zoom || rect.height() < 2 * zoom)
        return;
    m_rcItem = rect;
    if (!m_pRecord) {
        update();
        return;
    }
    const QRect& bg = m_rcBackGround;
    const int cx = (rect.left() + rect.right()) / 2;
    const int cy = (rect.top() + rect.bottom()) / 2;
    const int bx = (bg.left() + bg.right()) / 2;
    const int by = (bg.top() + bg.bottom()) / 2;
    // Distances from the background's edges, the exact inverse of the placement a
    // recording makes (top and left from the frame's origin, right and bottom from
    // its width and height).
    const int top = rect.top() - bg.top();
    const int left = rect.left() - bg.left();
    const int right = bg.width() - (rect.right() - bg.left());
    const int bottom = bg.height() - (rect.bottom() - bg.top());
    // Order top, right, bottom, left. Each axis stores only the edge nearer to the mark's centre;
    // when the centres coincide both stay -1. With a background 800 wide from 0 and a mark from
    // 500 to 699, the centre 599 is past 399, so only right is set: 800 - 699 = 101.
    QList<int> margins{-1, -1, -1, -1};
    if (cy < by)
        margins[0] = top;
    else if (cy > by)
        margins[2] = bottom;
    if (cx < bx)
        margins[3] = left;
    else if (cx > bx)
        margins[1] = right;
    for (int& margin : margins)
        margin = calculationMargin(margin, true);
    m_pRecord->m_lstMargin = margins;
    const double s = getBackgroundScale();
    // From now on the record has a chosen size, so setItemThumbDraw keeps the rect instead of
    // following the image.
    m_pRecord->m_ItemSize = QSize(int(rect.width() * s), int(rect.height() * s));
    update();
}

// Centred under the mark if it fits there, otherwise above it. In a canvas 400 high, a mark ending
// at 360 and a button 30 high need 360 + 9 + 30 = 399, so it stays below. Without a button image
// the size is 40 x 30 times the zoom.
QRect WatermarkEditorFrame::okButtonRect() const
{
    const double zoom = OvResourceMgr::getZoomDPI();
    const QSize size = m_imgBtnOK.isNull() ? QSize(int(40 * zoom), int(30 * zoom)) : m_imgBtnOK.size();
    QRect r(QPoint(0, 0), size);
    const int cx = (m_rcItem.left() + m_rcItem.right()) / 2;
    r.moveLeft(cx - size.width() / 2);
    if (m_rcItem.bottom() + kOkGap + size.height() <= height())
        r.moveTop(m_rcItem.bottom() + kOkGap);
    else
        r.moveBottom(m_rcItem.top() - kOkGap);
    return r;
}

void WatermarkEditorFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_rcBackGround.isValid())
        computeBackgroundRect();
    QPainter painter(this);
    if (!m_imgBackGround.isNull())
        painter.drawImage(m_rcBackGround, m_imgBackGround);
    if (!m_imgEdit.isNull())
        painter.drawImage(m_rcItem, m_imgEdit);
    // m_bPressed outlives the release and is reset only by the next press, so a clicked mark keeps
    // its outline in the press colour until a press elsewhere.
    if (!m_bReadOnly && (m_bPressed || m_nMouseState == 1)) {
        const QColor colour = m_bPressed ? m_clrPress : m_clrHove;
        QPen pen(colour, 2, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_rcItem);
        const int handle = 6;
        const QRect& r = m_rcItem;
        const QPoint points[] = {r.topLeft(), QPoint(r.center().x(), r.top()), r.topRight(),
                                 QPoint(r.left(), r.center().y()), QPoint(r.right(), r.center().y()),
                                 r.bottomLeft(), QPoint(r.center().x(), r.bottom()), r.bottomRight()};
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // Half the handle's size is taken off, so each square is centred on its corner or side
        // middle.
        for (const QPoint& p : points)
            painter.drawRect(p.x() - handle / 2, p.y() - handle / 2, handle, handle);
    }
    if (m_bDrawOK) {
        // Stored for the mouse handlers, so a click is tested against the button as last painted.
        m_rcOK = okButtonRect();
        if (m_nMouseState == 2 && !m_imgBtnOKHove.isNull())
            painter.drawImage(m_rcOK, m_imgBtnOKHove);
        else if (!m_imgBtnOK.isNull())
            painter.drawImage(m_rcOK, m_imgBtnOK);
        else {
            painter.setPen(QPen(m_clrPress, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(m_rcOK.adjusted(0, 0, -1, -1));
        }
        QFont font = this->font();
        font.setPointSize(m_nBtnOKFontSize);
        painter.setFont(font);
        painter.setPen(m_clrBtnOK);
        painter.drawText(m_rcOK, Qt::AlignCenter, QCoreApplication::translate("WatermarkEditorFrame", "OK"));
    }
}

void WatermarkEditorFrame::mousePressEvent(QMouseEvent* event)
{
    if (m_bReadOnly)
        return;
    const QPoint point = event->position().toPoint();
    m_bPressed = false;
    if (isOverItem(point)) {
        m_bPressed = true;
        m_nMouseState = 2;
        m_nDragMode = detectMouseDragMode(point);
        // Rect and pointer are saved together: they are the fixed start that doMouseDragOperate
        // measures each later move from.
        m_rcPress = m_rcItem;
        m_ptPress = event->position();
        setDragCursor(m_nDragMode);
        update();
    } else {
        QFrame::mousePressEvent(event);
    }
    if (m_nMouseState != 2) {
        m_nMouseState = 0;
        update();
    }
    // Tested whether or not the mark was hit, so a press where the two overlap does both. The
    // signal comes last, once the press state is settled.
    if (m_bDrawOK && m_rcOK.contains(point))
        emit sgAcceptDlg();
}

void WatermarkEditorFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bReadOnly)
        return;
    const QPoint point = event->position().toPoint();
    // During a drag the pointer isn't tested against the mark again, so a fast movement that
    // leaves it behind still drags it.
    if (m_nMouseState == 2 || m_nMouseState == 4) {
        m_nMouseState = 4;
        if (m_nDragMode != DragNone)
            doMouseDragOperate(m_nDragMode, point);
    } else if (isOverItem(point)) {
        setDragCursor(detectMouseDragMode(point));
        m_nMouseState = 1;
    } else {
        m_nMouseState = 0;
    }
    m_bOKHover = m_rcOK.contains(point);
    update();
    QFrame::mouseMoveEvent(event);
}

void WatermarkEditorFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bReadOnly)
        return;
    QFrame::mouseReleaseEvent(event);
    update();
    // State 3 is neither pressed nor dragging, so the next move goes back to testing for hover.
    m_nMouseState = 3;
    if (m_nDragMode != DragNone) {
        // The release point may lie beyond the last move event, so it is applied as a final step.
        // The mode is cleared only afterwards, or this step would do nothing.
        doMouseDragOperate(m_nDragMode, event->position().toPoint());
        m_nDragMode = DragNone;
        unsetCursor();
    }
}

void WatermarkEditorFrame::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    if (m_bReadOnly)
        return;
    // A leave event carries no position, so the pointer is asked for it. The hover state is
    // dropped only if the pointer is really away from the mark.
    if (!isOverItem(mapFromGlobal(QCursor::pos())))
        m_nMouseState = 0;
    update();
}
