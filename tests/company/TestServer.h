#pragma once
// The PostgreSQL server the test command started for the company's
// journal tests (scripts/company-server.sh, the ctest fixture
// company_server): where it listens, its roles, and its schema made anew.

#include "company/Schema.h"
#include "company/Server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace zor::company::test {

inline int ServerPort()
{
    std::ifstream in(std::string(ZOR_COMPANY_STATE) + "/port");
    int port = 0;
    in >> port;
    return port;
}

inline std::string Conninfo(const std::string& role, const std::string& password, int port = 0)
{
    return "host=127.0.0.1 port=" + std::to_string(port ? port : ServerPort()) + " dbname=company user=" + role
        + (password.empty() ? std::string() : " password=" + password);
}

inline std::string Admin()
{
    return Conninfo("zor_admin", "admin-pw");
}

// The schema dropped and made again, the technicians granted their role.
inline void FreshSchema()
{
    Server admin(Admin());
    ASSERT_TRUE(admin.Connected()) << admin.Reason();
    ASSERT_TRUE(admin.Script("DROP SCHEMA IF EXISTS zor CASCADE")) << admin.Reason();
    std::string told;
    ASSERT_TRUE(InitSchema(admin, told)) << told;
    ASSERT_TRUE(admin.Script("GRANT zor_technician TO ivanov, petrov")) << admin.Reason();
}

} // namespace zor::company::test
