#pragma once
// An entity whose printing is a script run against the print callbacks, so
// that tests drive the generator with exact geometry in board dots (the
// placement scaling of the print copies does not touch the script).
#include "core/PathVariant.h"
#include "doc/Entity.h"
#include "doc/EntityPrintHandler.h"
#include "doc/EntityPrintInterface.h"

#include <functional>
#include <memory>

namespace GenTest {

using PrintScript = std::function<void(Doc::EntityPrintInterface*)>;

class ScriptEntity : public Doc::Entity {
public:
    explicit ScriptEntity(PrintScript script = PrintScript()) : m_script(std::move(script)) { installHandler(); }

    Doc::Entity* clone() const override { return new ScriptEntity(*this); }
    int entityType() const override { return 9101; }

    void setNeedsSync(bool on) { m_sync = on; }
    bool needsPrintSync() const override { return m_sync; }
    void setSeparate(bool on) { m_separate = on; }
    bool separateFill() const override { return m_separate; }

    //! A script that prints one path (board dots).
    static PrintScript path(const Core::PathVariant& dots)
    {
        return [dots](Doc::EntityPrintInterface* p) { p->printPath(dots); };
    }

protected:
    ScriptEntity(const ScriptEntity& other)
        : Doc::Entity(other), m_script(other.m_script), m_sync(other.m_sync), m_separate(other.m_separate)
    {
        installHandler();
    }
    Core::PathVariant localPathVariant() const override
    {
        Core::PathVariant path;
        path.addRect(QRectF(0, 0, 1, 1), true); // a region for the print document
        return path;
    }

private:
    class Handler : public Doc::EntityPrintHandler {
    public:
        Handler(ScriptEntity* owner) : Doc::EntityPrintHandler(owner), m_owner(owner) {}
        void print(Doc::EntityPrintInterface* printer) override
        {
            if (m_owner->m_script)
                m_owner->m_script(printer);
        }

    private:
        ScriptEntity* m_owner;
    };

    void installHandler() { setPrintHandler(std::make_unique<Handler>(this)); }

    PrintScript m_script;
    bool m_sync = false;
    bool m_separate = false;
};

} // namespace GenTest
