#pragma once
#include <QByteArray>
#include <QString>

namespace Print {

//! A 262-byte queue element that names an entity whose action the host
//! carries out instead of sending data to the board:
//! offset 0 u32 entity identifier (little endian); offset 4, 256 bytes of
//! UTF-16 (little endian) entity name ended by a zero character; offsets
//! 260 and 261 close the frame, the last byte being the 8-bit sum of all
//! bytes before it. A generated piece (80 + 120 s + 7 r bytes) never has
//! this length. A plain value; any thread.
class ActionFrame {
public:
    static constexpr int kFrameBytes = 262;
    static constexpr int kNameOffset = 4;
    static constexpr int kNameBytes = 256;
    //! Characters of a name that fit before the terminating zero.
    static constexpr int kMaxNameChars = kNameBytes / 2 - 1;

    //! Not a frame: identifier -1, empty name.
    ActionFrame() = default;
    ActionFrame(int entityID, const QString& entityName);

    //! The frame held by bytes; an invalid frame when bytes is not one.
    static ActionFrame parse(const QByteArray& bytes);
    //! True when bytes has the frame length and a matching check byte.
    static bool isFrame(const QByteArray& bytes);

    bool isValid() const { return m_valid; }
    int entityID() const { return m_entityID; }
    QString entityName() const { return m_entityName; }
    //! The 262 bytes; a name longer than kMaxNameChars is cut. Empty when invalid.
    QByteArray toBytes() const;

private:
    int m_entityID = -1;
    QString m_entityName;
    bool m_valid = false;
};

} // namespace Print
