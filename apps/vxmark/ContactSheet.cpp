/*
 * Collects pictures of marks and lays them out as one grid image. add() shrinks and keeps pictures
 * up to a fixed number, and save() sizes every cell to the largest one kept, centres each picture
 * in its cell and writes the sheet.
 */
#include "ContactSheet.h"

#include "laser/sim/SimBoard.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace VxMark {

namespace {

constexpr int kGapPx = 6; // grey between and around the pictures

} // namespace

void ContactSheet::add(const QImage& tile)
{
    // Counts every call, even when the picture is null or the sheet is full, so the count can
    // exceed the number of tiles.
    ++m_marks;
    if (m_tiles.size() >= MaxTiles || tile.isNull())
        return;
    // Only larger pictures are scaled; small ones keep their size.
    if (std::max(tile.width(), tile.height()) > TilePx)
        m_tiles << tile.scaled(TilePx, TilePx, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    else
        m_tiles << tile;
}

bool ContactSheet::save(const QString& path, QString* error) const
{
    if (m_tiles.isEmpty()) {
        *error = QStringLiteral("no mark to put on the contact sheet %1").arg(path);
        return false;
    }
    int cellW = 0;
    int cellH = 0;
    for (const QImage& tile : m_tiles) {
        cellW = std::max(cellW, tile.width());
        cellH = std::max(cellH, tile.height());
    }
    // About as many columns as rows, for cells of the pictures' shape.
    const int count = m_tiles.size();
    // Six cells of 200x100 give sqrt(6 * 100 / 200) = 1.73, so 2 columns and 3 rows, 400x300
    // without gaps. The clamp matters for very wide cells, where rounding to 0 would divide by
    // zero below.
    const int columns = std::clamp(int(std::lround(std::sqrt(double(count) * cellH / cellW))), 1, count);
    const int rows = (count + columns - 1) / columns;
    QImage sheet(kGapPx + columns * (cellW + kGapPx), kGapPx + rows * (cellH + kGapPx), QImage::Format_RGB32);
    sheet.fill(QColor(160, 160, 160));
    QPainter painter(&sheet);
    for (int i = 0; i < count; ++i) {
        const QImage& tile = m_tiles.at(i);
        const int x = kGapPx + (i % columns) * (cellW + kGapPx) + (cellW - tile.width()) / 2;
        const int y = kGapPx + (i / columns) * (cellH + kGapPx) + (cellH - tile.height()) / 2;
        painter.drawImage(x, y, tile);
    }
    // Drawing must be finished before the image is saved.
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return Laser::Sim::SimBoard::saveImage(sheet, path, error);
}

} // namespace VxMark
