#pragma once
// The contact sheet of a run (mark --render-sheet PNG): a small picture of
// each mark, taken as the mark is done, laid out in rows in the order of
// marking on a grey ground. Main thread only.
#include <QImage>
#include <QList>
#include <QString>

namespace VxMark {

class ContactSheet
{
public:
    //! Longer edge of one mark's picture, px.
    static constexpr int TilePx = 240;
    //! Pictures kept; the marks after them are counted only.
    static constexpr int MaxTiles = 400;

    //! The next mark's picture (scaled to TilePx when larger).
    void add(const QImage& tile);
    //! Marks added, also those beyond MaxTiles.
    int marks() const { return m_marks; }
    int tiles() const { return m_tiles.size(); }
    //! Writes the sheet through a temporary file; false with the reason in
    //! *error when it holds no picture or cannot be written.
    bool save(const QString& path, QString* error) const;

private:
    QList<QImage> m_tiles;
    int m_marks = 0;
};

} // namespace VxMark
