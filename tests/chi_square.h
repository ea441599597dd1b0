#pragma once

#include <QString>

#include <cmath>
#include <vector>

// Upper tail of the chi-square distribution: the chance of a statistic at least this large
// under the hypothesis. Regularised incomplete gamma, series and continued fraction.
inline double chi_square_p_value(double statistic, double degrees_of_freedom)
{
    const double a = degrees_of_freedom / 2;
    const double x = statistic / 2;
    if (x <= 0) {
        return 1.0;
    }
    const double log_prefix = a * std::log(x) - x - std::lgamma(a);
    if (x < a + 1) {
        double term = 1 / a;
        double sum = term;
        for (int n = 1; n < 10000 && std::abs(term) > std::abs(sum) * 1e-15; ++n) {
            term *= x / (a + n);
            sum += term;
        }
        return 1 - sum * std::exp(log_prefix);
    }
    const double tiny = 1e-300;
    double b = x + 1 - a;
    double c = 1 / tiny;
    double d = 1 / b;
    double h = d;
    for (int i = 1; i < 10000; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        d = std::abs(d) < tiny ? tiny : d;
        c = b + an / c;
        c = std::abs(c) < tiny ? tiny : c;
        d = 1 / d;
        const double delta = d * c;
        h *= delta;
        if (std::abs(delta - 1) < 1e-15) {
            break;
        }
    }
    return std::exp(log_prefix) * h;
}

// Pearson's statistic of observed counts against expected counts.
inline double chi_square_statistic(const std::vector<double>& observed,
                                   const std::vector<double>& expected)
{
    double statistic = 0;
    for (std::size_t i = 0; i < observed.size(); ++i) {
        const double difference = observed[i] - expected[i];
        statistic += difference * difference / expected[i];
    }
    return statistic;
}

// Pearson's test of observed counts against expected counts.
struct ChiSquare
{
    double statistic;
    double p;

    QString text() const { return QString("chi-square %1, p %2").arg(statistic).arg(p); }
};

inline ChiSquare chi_square(const std::vector<double>& observed,
                            const std::vector<double>& expected, double degrees_of_freedom)
{
    const double statistic = chi_square_statistic(observed, expected);
    return {statistic, chi_square_p_value(statistic, degrees_of_freedom)};
}
