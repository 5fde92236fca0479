// Interchange files for tests, made through the netCDF library itself so that the reader
// meets what another system writes: a signal and its attributes, with hooks to add or change
// what a case needs.
#pragma once
#include <netcdf.h>
#include <netcdf_mem.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "proc/interchange/aia_file.h"

namespace vd::proc::aiatest {

inline void Ok(int status) {
    if (status != NC_NOERR) throw std::runtime_error(nc_strerror(status));
}

inline void Text(int nc, int var, const char* name, const std::string& v) {
    Ok(nc_put_att_text(nc, var, name, v.size(), v.data()));
}

struct Signal {
    std::vector<double> Values;
    double Interval = 0.2;  // seconds; 0 leaves the variable out
    std::string Unit = "mV";
    std::string SampleName = "sample";
    std::string Injection = "20030305143000+0300";
};

// define runs in define mode after the standard variables, fill after the values are written.
inline std::string SignalFile(const Signal& s, const std::function<void(int, int)>& define = {},
                              const std::function<void(int)>& fill = {}) {
    int nc = -1;
    Ok(nc_create_mem("test.cdf", NC_CLOBBER, 4096, &nc));
    Text(nc, NC_GLOBAL, "dataset_completeness", "C1");
    Text(nc, NC_GLOBAL, "aia_template_revision", "1.0");
    Text(nc, NC_GLOBAL, "sample_name", s.SampleName);
    Text(nc, NC_GLOBAL, "injection_date_time_stamp", s.Injection);
    Text(nc, NC_GLOBAL, "detector_unit", s.Unit);
    int point = -1, ordinate = -1, interval = -1;
    Ok(nc_def_dim(nc, "point_number", s.Values.size(), &point));
    if (s.Interval > 0) Ok(nc_def_var(nc, "actual_sampling_interval", NC_FLOAT, 0, nullptr, &interval));
    Ok(nc_def_var(nc, "ordinate_values", NC_FLOAT, 1, &point, &ordinate));
    if (define) define(nc, point);
    Ok(nc_enddef(nc));
    if (s.Interval > 0) Ok(nc_put_var_double(nc, interval, &s.Interval));
    Ok(nc_put_var_double(nc, ordinate, s.Values.data()));
    if (fill) fill(nc);
    NC_memio mem{};
    Ok(nc_close_memio(nc, &mem));
    std::string bytes(static_cast<const char*>(mem.memory), mem.size);
    std::free(mem.memory);
    // The library's buffer is larger than the file.
    if (auto end = AiaDataEnd(bytes)) bytes.resize(*end);
    return bytes;
}

}  // namespace vd::proc::aiatest
