/*
 * Holds the list of all setting keys and derives from it what other code asks about a key: its
 * default, its texts for messages, its lookup by name and the Markdown tables. The per-type
 * answers are switches over SettingKey::Type, so a new type needs a case in each of them. A key
 * constant that is not in the list is unknown to findSettingKey and missing from the tables, even
 * though it can still be passed to Settings directly.
 */
#include "core/SettingKeys.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <iterator>

namespace Core {

namespace {

// The table of docs/settings.md, in this order.
const SettingKey* const kAllKeys[] = {
    &Setting::minMarkSpeed,
    &Setting::maxMarkSpeed,
    &Setting::printRegionCheck,
    &Setting::enableEdit,
    &Setting::lowDelayBuffer,
    &Setting::enablePrintSave,
    &Setting::testPrint,
    &Setting::enUpdateNextForTest,
    &Setting::testPrintTimeLimit,
    &Setting::lastDocument,
    &Setting::beginLastDocument,
    &Setting::showAlways,
    &Setting::showAlwaysType,
    &Setting::showOutline,
    &Setting::showStartupPoint,
    &Setting::isDateTimeRecord,
    &Setting::recordCountLimit,
    &Setting::recordOverflowStrategy,
    &Setting::recordSaveTime,
    &Setting::savePeriodType,
    &Setting::periodValue,
    &Setting::duplicateCheckRange,
    &Setting::outputAllToSystem,
    &Setting::enableQueryDuplicateMark,
    &Setting::enableManagerPermissionQuery,
    &Setting::enableRestartPrintAfterDuplicate,
    &Setting::allowDuplicates,
    &Setting::historyServer,
    &Setting::stationName,
    &Setting::disabledPlugins,
    &Setting::stationListen,
    &Setting::stationModbus,
    &Setting::stationJobs,
    &Setting::stationMaxClients,
    &Setting::stationMaxLine,
    &Setting::stationIdleTimeout,
    &RunValue::transform,
    &RunValue::transformActive,
    &RunValue::transformCount,
    &RunValue::selectMark,
    &RunValue::outerMark,
    &RunValue::ioForbidMarkLock,
    &RunValue::notifyingErr,
    &RunValue::startPrintOuterKeyState,
    &RunValue::ignoreSaveDocAtStop,
    &RunValue::printStatus,
    &RunValue::lenRegion,
    &RunValue::printFlatBufferIndex,
    &RunValue::fillingOutline,
    &RunValue::isShutDown,
    &RunValue::isTestPrint,
    &RunValue::laserStatusOK,
    &RunValue::printRegionCheckIgnore,
    &RunValue::eventExecuteEnable,
    &RunValue::infraredCalibrating,
    &RunValue::fiberMopa,
    &RunValue::analogSlowPowerCtrl,
    &RunValue::startupTime,
    &RunValue::appState,
    &RunValue::initPrintEnv,
    &RunValue::productID,
    &RunValue::historyServerOption,
};

// Twelve significant digits print each int in full: 2147483647 has ten and stays out of exponent
// form.
QString numberText(double v)
{
    return QString::number(v, 'g', 12);
}

// True when the limits exclude no int, so that a message need not quote the two extremes.
bool wholeRangeIsInt(const SettingKey& key)
{
    return key.minimum <= INT_MIN && key.maximum >= INT_MAX;
}

// A bare | would end the Markdown table cell, so it is escaped; a null text becomes an empty cell.
QString cell(const char* text)
{
    return text ? QString::fromUtf8(text).replace(QLatin1Char('|'), QLatin1String("\\|")) : QString();
}

} // namespace

// The variant's type follows the key's type, so a caller gets an int for Int and Choice although
// the table stores a double. A Variant key has no default and yields an invalid QVariant.
QVariant SettingKey::defaultVariant() const
{
    switch (type) {
    case Bool:
        return defaultValue != 0.0;
    case Int:
    case Choice:
        return int(defaultValue);
    case Double:
        return defaultValue;
    case Text:
        return QString();
    case TextList:
        return QStringList();
    case Variant:
        break;
    }
    return QVariant();
}

// For testPrintTimeLimit this gives "a whole number from 1 to 2147483647", for savePeriodType just
// "a whole number".
QString SettingKey::allowedText() const
{
    switch (type) {
    case Bool:
        return QStringLiteral("true or false");
    case Int:
        return wholeRangeIsInt(*this)
            ? QStringLiteral("a whole number")
            : QStringLiteral("a whole number from %1 to %2").arg(numberText(minimum), numberText(maximum));
    case Choice:
        return QString::fromUtf8(values);
    case Double:
        return QStringLiteral("a number from %1 to %2").arg(numberText(minimum), numberText(maximum));
    case Text:
        return QStringLiteral("any text");
    case TextList:
        return QStringLiteral("a comma-separated list");
    case Variant:
        return QStringLiteral("a %1").arg(QString::fromUtf8(values));
    }
    return QString();
}

QString SettingKey::typeText() const
{
    switch (type) {
    case Bool:
        return QStringLiteral("bool");
    case Int:
        return QStringLiteral("int");
    case Choice:
        return QStringLiteral("enum");
    case Double:
        return QStringLiteral("double");
    case Text:
        return QStringLiteral("string");
    case TextList:
        return QStringLiteral("string list");
    case Variant:
        return QString::fromUtf8(values);
    }
    return QString();
}

// Choice shows the bare number, whose meaning stands in the allowed column.
QString SettingKey::defaultText() const
{
    switch (type) {
    case Bool:
        return defaultValue != 0.0 ? QStringLiteral("true") : QStringLiteral("false");
    case Int:
    case Choice:
    case Double:
        return numberText(defaultValue);
    case Text:
        return QStringLiteral("(empty)");
    case TextList:
        return QStringLiteral("(none)");
    case Variant:
        return QStringLiteral("(absent)");
    }
    return QString();
}

// The array is static and stays owned by this code; `count` must point to an int.
const SettingKey* const* allSettingKeys(int* count)
{
    *count = int(std::size(kAllKeys));
    return kAllKeys;
}

const SettingKey* findSettingKey(SettingKey::Store store, const QString& name)
{
    // Built on first use; the table never changes afterwards.
    static const std::array<QHash<QString, const SettingKey*>, 2> byName = [] {
        // One map per store, indexed by the enum value: Persistent is 0 and Run is 1. A name must
        // be unique within its store, since a second insert would replace the first.
        std::array<QHash<QString, const SettingKey*>, 2> maps;
        for (const SettingKey* key : kAllKeys)
            maps[key->store].insert(key->key(), key);
        return maps;
    }();
    return byName[store].value(name, nullptr);
}

// Walks the whole list once per store, so the rows of each table keep the list's order.
QString settingKeysMarkdown()
{
    QString out;
    const SettingKey::Store stores[] = {SettingKey::Persistent, SettingKey::Run};
    for (SettingKey::Store store : stores) {
        out += store == SettingKey::Persistent ? QStringLiteral("### settings.ini\n\n")
                                               : QStringLiteral("### Run values\n\n");
        out += QStringLiteral("| key | type | default | allowed | read by | use |\n|---|---|---|---|---|---|\n");
        for (const SettingKey* key : kAllKeys) {
            if (key->store != store)
                continue;
            QString allowed = key->allowedText();
            QString type = key->typeText();
            // The held type goes into backticks so that the angle brackets of a name such as
            // QList<...> stay plain text.
            if (key->type == SettingKey::Variant) {
                type = QStringLiteral("`%1`").arg(type);
                allowed = QStringLiteral("any value of that type (not checked)");
            }
            // A null `others` means refusal: PrintStatus ends in "; nothing else", while
            // showAlwaysType ends in "; other whole numbers: park the light, as 0".
            if (key->type == SettingKey::Choice)
                allowed += key->others ? QStringLiteral("; other whole numbers: %1").arg(QString::fromUtf8(key->others))
                                       : QStringLiteral("; nothing else");
            // All six texts go into one arg() call, which replaces in a single pass; with chained
            // calls a percent sign and digit inside a text could be taken for a placeholder.
            out += QStringLiteral("| `%1` | %2 | %3 | %4 | %5 | %6 |\n")
                       .arg(key->key(), type,
                            key->defaultText(), allowed.replace(QLatin1Char('|'), QLatin1String("\\|")),
                            cell(key->readers), cell(key->use));
        }
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace Core
