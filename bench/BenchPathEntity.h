#pragma once
// An entity of fixed geometry (mm), printed by the default handler: the
// benchmarks measure encoding, not how entities build their paths.
#include "core/PathVariant.h"
#include "doc/Entity.h"

class BenchPathEntity : public Doc::Entity {
public:
    explicit BenchPathEntity(const Core::PathVariant& path) : m_path(path) {}
    Doc::Entity* clone() const override { return new BenchPathEntity(*this); }
    int entityType() const override { return 9100; }

protected:
    BenchPathEntity(const BenchPathEntity&) = default;
    Core::PathVariant localPathVariant() const override { return m_path; }

private:
    Core::PathVariant m_path;
};
