// SPDX-License-Identifier: MIT
#pragma once
// What a search request asks the engine for: a JSON document or an HTML page. An engine that
// answers HTML where JSON was asked for has not served the search (it sent a verification or
// error page instead).

namespace quillmoth {

enum ENUM_ANSWER_FORM : int {
    ANSWER_JSON,
    ANSWER_HTML,
};

}  // namespace quillmoth
