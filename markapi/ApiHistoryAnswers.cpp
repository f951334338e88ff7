/*
 * Stays registered with the history manager for its whole lifetime and answers its questions about
 * duplicate contents. Both duplicate methods end in answer, which logs the case and returns true
 * to mark again or false to refuse. A refusal also raises m_refused, which stays up until clear
 * even if later duplicates are allowed.
 */
#include "ApiHistoryAnswers.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "print/history/HistoryRecordManager.h"

#include <QDir>

namespace Quorvel {

ApiHistoryAnswers::ApiHistoryAnswers(Print::HistoryRecordManager* manager)
    : m_manager(manager)
{
    if (m_manager)
        m_manager->addRecordListener(this);
}

ApiHistoryAnswers::~ApiHistoryAnswers()
{
    // Takes the pointer back before this object is gone, so the manager must still be alive here.
    if (m_manager)
        m_manager->removeRecordListener(this);
}

void ApiHistoryAnswers::clear()
{
    m_refused = false;
}

void ApiHistoryAnswers::updateHistoryRecordListener(int code, const QVariant& data)
{
    const QString file = m_manager ? QDir::toNativeSeparators(m_manager->lastFilePath()) : QString();
    const QString detail = data.toString();
    // Problems are only logged and leave m_refused alone; without a manager the entity shows as
    // -1.
    Core::ConsoleSingleton::instance()->warning("MarkApi:: history problem %d with %s (entity %d)%s", code,
                                                qPrintable(file), m_manager ? m_manager->lastEntityID() : -1,
                                                detail.isEmpty() ? "" : qPrintable(": " + detail));
}

bool ApiHistoryAnswers::updateHistoryRecordDuplicateErr(int entityID, const QVariant& content)
{
    return answer(entityID, content, "is already recorded in");
}

bool ApiHistoryAnswers::updateHistoryRecordSkipDuplicateErr(int entityID, const QVariant& content)
{
    return answer(entityID, content, "is the last content the skip tried and is already recorded in");
}

bool ApiHistoryAnswers::answer(int entityID, const QVariant& content, const char* what)
{
    const QString file = m_manager ? QDir::toNativeSeparators(m_manager->lastFilePath()) : QString();
    const QString text = QStringLiteral("'%1' of entity %2 %3 %4").arg(content.toString()).arg(entityID).arg(
        QLatin1String(what), file);
    // Read at each question, so a changed setting counts from the next duplicate on.
    if (Core::Settings::instance()->value(Core::Setting::allowDuplicates).toBool()) {
        Core::ConsoleSingleton::instance()->log("MarkApi:: %s; marked again (%s)", qPrintable(text),
                                                qPrintable(Core::Setting::allowDuplicates.key()));
        return true;
    }
    m_refused = true;
    Core::ConsoleSingleton::instance()->warning("MarkApi:: %s; refused (%s marks it again)", qPrintable(text),
                                                qPrintable(Core::Setting::allowDuplicates.key()));
    return false;
}

} // namespace Quorvel
