#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <memory>
#include "Core/ChangeContext.h"
#include "Core/Context.h"

namespace ondrix {

class TransformContext;

/// The context of one save of the UI database: its source (weak), the data
/// sources whose caches stay valid, the text transformation that produced
/// the saved text (when an editor saved) and the flags. A plain value.
class ONDRIX_LIBRARY_EXPORT SaveContext final : public Context {
public:
    SaveContext() = default;
    SaveContext(const std::shared_ptr<const void> &source, QList<std::shared_ptr<const void>> dataSourcesExemptFromCacheInvalidation,
                ContextFlags flags);

    [[nodiscard]] std::shared_ptr<const void> source() const override { return m_source.lock(); }
    void setSource(const std::weak_ptr<const void> &source) { m_source = source; }
    [[nodiscard]] ContextFlags flags() const override { return m_flags; }
    void setFlags(ContextFlags flags) { m_flags = flags; }
    [[nodiscard]] const QList<std::shared_ptr<const void>> &dataSourcesExemptFromCacheInvalidation() const {
        return m_exempt;
    }
    void setDataSourcesExemptFromCacheInvalidation(QList<std::shared_ptr<const void>> dataSources) {
        m_exempt = std::move(dataSources);
    }
    [[nodiscard]] const std::shared_ptr<TransformContext> &textTransformContext() const { return m_textTransformContext; }
    void setTextTransformContext(std::shared_ptr<TransformContext> context) { m_textTransformContext = std::move(context); }

    /// Whether that very object (by identity) is exempt.
    [[nodiscard]] bool shouldExemptFromCacheInvalidation(const void *dataSource) const;
    /// For logs: the source's address, how many data sources are exempt and the flags.
    [[nodiscard]] QString description() const;

private:
    std::weak_ptr<const void> m_source;
    QList<std::shared_ptr<const void>> m_exempt;
    std::shared_ptr<TransformContext> m_textTransformContext;
    ContextFlags m_flags;
};

} // namespace ondrix
