#include "print/history/HistoryRecordManager.h"

namespace Print {

HistoryRecordManager* HistoryRecordManager::_p_instance = nullptr;

void HistoryRecordManager::init()
{
    if (!_p_instance)
        _p_instance = new HistoryRecordManager;
}

void HistoryRecordManager::destruct()
{
    delete _p_instance;
    _p_instance = nullptr;
}

HistoryRecordManager* HistoryRecordManager::instance()
{
    return _p_instance;
}

bool HistoryRecordManager::hasActiveRecorders() const
{
    return false;
}

} // namespace Print
