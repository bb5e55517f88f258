#include "company/Conninfo.h"

#include <gtest/gtest.h>

namespace zor::company {
namespace {

struct Case {
    ConnFields fields;
    const char* text;
};

// What the window sets comes back as it was set, quotes and spaces too;
// TLS where the server offers it is libpq's default and is not written.
TEST(ConninfoTest, FieldsMakeAConnectionStringAndComeBackFromIt)
{
    const Case cases[] {
        { { "db.example.com", "5432", "company", "ivanov", "verify-full", "" },
            "host='db.example.com' port='5432' dbname='company' user='ivanov' sslmode='verify-full'" },
        { { "10.0.0.5", "", "журнал", "o'brien \\ x", "prefer", "" },
            "host='10.0.0.5' dbname='журнал' user='o\\'brien \\\\ x'" },
        { { "", "", "", "", "require", "company" }, "service='company' sslmode='require'" },
        { { "", "", "", "", "prefer", "" }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Compose(c.fields), c.text);
        const ConnFields back = Parse(c.text);
        EXPECT_EQ(back.host, c.fields.host);
        EXPECT_EQ(back.port, c.fields.port);
        EXPECT_EQ(back.dbname, c.fields.dbname);
        EXPECT_EQ(back.user, c.fields.user);
        EXPECT_EQ(back.service, c.fields.service);
        EXPECT_EQ(back.sslmode, Compose(c.fields).empty() ? "prefer" : c.fields.sslmode);
    }
}

} // namespace
} // namespace zor::company
