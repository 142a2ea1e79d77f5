// A live site on the test bed, without a socket: the driver, the pictures
// and the recording it serves from, and every text it says to a viewer,
// kept in order. Tests open sockets and ask for files through `site`.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "panelhost/serve/driver.h"
#include "panelhost/serve/pictures.h"
#include "panelhost/serve/site.h"
#include "tests/testbed/testbed.h"

namespace site_bed {

using nlohmann::json;
using panelhost::serve::ViewerId;

struct SiteBed {
    testbed::TestBed bed{{"GPWS", "AP1"}};
    std::vector<std::pair<ViewerId, json>> texts;
    panelhost::serve::Driver driver{bed.host(), {}, [this](ViewerId v, const std::string& t) {
                                        texts.emplace_back(v, json::parse(t));
                                    }};
    panelhost::serve::Pictures pictures{bed.host(), [](std::vector<panelhost::serve::Delivery>) {}};
    panelhost::Scenario setup;
    panelhost::serve::Recording recording{setup};
    panelhost::serve::Site site{bed.host(), {}, driver, pictures, recording};
    SiteBed() {
        site.answer_with([this](ViewerId v, const std::string& t) { texts.emplace_back(v, json::parse(t)); },
                         [](const std::string&) {});
    }
    // What viewer `v` was said of one type, in order.
    std::vector<json> to(ViewerId v, const std::string& type) const {
        std::vector<json> out;
        for (const auto& [id, j] : texts)
            if (id == v && j.value("type", "") == type)
                out.push_back(j);
        return out;
    }
};

}  // namespace site_bed
