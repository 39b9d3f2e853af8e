#include "catalogue/ArticleSchema.h"

namespace catalogue {

std::vector<jet::ColumnSpec> articleColumns() {
    return {
        {u"id", jet::ColumnType::Long},        {u"title", jet::ColumnType::Text},
        {u"aut", jet::ColumnType::Memo},       {u"pages", jet::ColumnType::Integer},
        {u"exdata", jet::ColumnType::Boolean}, {u"filename", jet::ColumnType::Text},
    };
}

} // namespace catalogue
