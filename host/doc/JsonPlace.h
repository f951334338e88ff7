#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

namespace Doc {

// Reads typed fields of one JSON object at a known place of a document file
// (a JSON path such as "entities[2].segments[0]"). The first failure is kept
// with its place and value; later reads then do nothing. finish() reports a
// key no read asked for, so a misspelt key is not silently ignored.
class JsonPlace
{
public:
    // `error` is shared by all places of one file read; not owned.
    JsonPlace(const QJsonObject& object, const QString& path, QString* error);

    QString path() const { return m_path; }
    QString childPath(const QString& key) const;
    bool ok() const { return m_error->isEmpty(); }
    bool has(const QString& key) const { return m_object.contains(key); }

    // Absent optional keys keep `value`; absent required keys fail.
    bool readBool(const QString& key, bool& value, bool required = false);
    bool readInt(const QString& key, int& value, int min, int max, bool required = false);
    bool readInt64(const QString& key, qint64& value, qint64 min, qint64 max, bool required = false);
    bool readDouble(const QString& key, double& value, double min, double max, bool required = false);
    bool readString(const QString& key, QString& value, bool allowEmpty, bool required = false);
    // One of the given names; `index` gets its position.
    bool readChoice(const QString& key, int& index, const QStringList& names, bool required = false);
    bool readObject(const QString& key, QJsonObject& value, bool required = false);
    bool readArray(const QString& key, QJsonArray& value, bool required = false);
    // [x, y] of numbers.
    bool readPoint(const QString& key, double& x, double& y, bool required = false);

    // Records a failure at key (empty key: this place itself).
    bool fail(const QString& key, const QJsonValue& value, const QString& reason);
    bool failAt(const QString& path, const QJsonValue& value, const QString& reason);
    // As failAt, with the value already written as JSON text.
    bool failAtText(const QString& path, const QString& valueText, const QString& reason);
    bool finish();

    static QString valueText(const QJsonValue& value);
    static QString typeName(const QJsonValue& value);

private:
    bool take(const QString& key, QJsonValue& value, bool required);

    QJsonObject m_object;
    QString m_path;
    QString* m_error;
    QSet<QString> m_known;
};

} // namespace Doc
