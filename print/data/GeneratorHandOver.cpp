#include "print/data/GeneratorHandOver.h"

#include <QWaitCondition>

namespace Print {

GeneratorHandOver::GeneratorHandOver()
    : m_pieceReady(new QWaitCondition())
    , m_continueGenerate(new QWaitCondition())
{
}

GeneratorHandOver::~GeneratorHandOver()
{
    delete m_pieceReady;
    delete m_continueGenerate;
}

void GeneratorHandOver::take()
{
    if (m_supplierHolds)
        return;
    m_baton.lock();
    fence();
    m_supplierHolds = true;
}

void GeneratorHandOver::release()
{
    if (!m_supplierHolds)
        return;
    ++m_resumes;
    m_supplierHolds = false;
    fence();
    m_baton.unlock();
}

void GeneratorHandOver::wakeGenerator()
{
    m_continueGenerate->wakeAll();
}

void GeneratorHandOver::continueAndWait()
{
    if (!m_supplierHolds || !m_walking)
        return;
    const quint64 seen = m_handOvers;
    ++m_resumes;
    m_continueGenerate->wakeAll();
    while (m_walking && m_handOvers == seen) {
        fence();
        m_pieceReady->wait(&m_baton);
        fence();
    }
}

void GeneratorHandOver::beginRun()
{
    m_baton.lock();
    fence();
}

void GeneratorHandOver::handOver()
{
    const quint64 seen = m_resumes;
    ++m_handOvers;
    m_pieceReady->wakeAll();
    while (m_resumes == seen) {
        fence();
        m_continueGenerate->wait(&m_baton);
        fence();
    }
}

void GeneratorHandOver::endRun()
{
    m_walking = false;
    QWaitCondition* pieceReady = m_pieceReady;
    fence();
    m_baton.unlock();
    pieceReady->wakeAll();
    // Whoever sees this may reuse or delete the generator.
    setRunEnded(true);
}

} // namespace Print
